// Helper inside the emulated PC of the hardware test, where busybox has neither setcap nor a
// way to start a program as another user:
//   guest_tool setcap FILE CAPABILITY...        gives FILE these capabilities (numbers), +ep
//   guest_tool run-as UID GID PROGRAM [ARG...]  runs PROGRAM as that user, without groups
//   guest_tool read DEVICE COUNT SECONDS        copies COUNT bytes from DEVICE to standard
//                                               output; fails when they have not come in time
//   guest_tool seq-read NAME COUNT SECONDS MS   a sequencer client NAME with one port that
//                                               takes events: copies the data of the SysEx
//                                               events it receives to standard output until
//                                               COUNT bytes have come, sleeping MS after each
//                                               event; fails when they have not come in time,
//                                               and says how often its queue overflowed
//   guest_tool respond DEVICE                   an XG synthesizer on DEVICE until SIGTERM: it
//                                               answers identity, parameter and dump requests
//                                               from a parameter memory that takes parameter
//                                               changes and bulk dumps
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sound/asequencer.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "guest_tool: %s: %s\n", what, std::strerror(errno));
  return 125;
}

int SetCapabilities(int count, char** names) {
  vfs_cap_data data{};
  data.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
  for (int i = 1; i < count; ++i) {
    const unsigned long capability = std::strtoul(names[i], nullptr, 10);
    data.data[capability / 32].permitted |= 1u << (capability % 32);
  }
  if (setxattr(names[0], "security.capability", &data, XATTR_CAPS_SZ_2, 0) != 0) {
    return Fail("setxattr");
  }
  return 0;
}

int RunAs(char** arguments) {
  const uid_t uid = static_cast<uid_t>(std::strtoul(arguments[0], nullptr, 10));
  const gid_t gid = static_cast<gid_t>(std::strtoul(arguments[1], nullptr, 10));
  if (setgroups(0, nullptr) != 0) return Fail("setgroups");
  if (setresgid(gid, gid, gid) != 0) return Fail("setresgid");
  if (setresuid(uid, uid, uid) != 0) return Fail("setresuid");
  execv(arguments[2], arguments + 2);
  return Fail(arguments[2]);
}

// A virtual raw MIDI device keeps only what arrives while a read waits on it, so one read
// call, made at once, is kept waiting until everything has come.
int Read(char** arguments) {
  const int fd = open(arguments[0], O_RDONLY);
  if (fd < 0) return Fail(arguments[0]);
  size_t count = std::strtoul(arguments[1], nullptr, 10);
  alarm(static_cast<unsigned>(std::strtoul(arguments[2], nullptr, 10)));  // ends the process
  std::string received;
  while (received.size() < count) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return Fail("read");
    received.append(buffer, static_cast<size_t>(got));
  }
  return fwrite(received.data(), 1, received.size(), stdout) == received.size() ? 0 : 125;
}

// What a reader that ran out of time had received, for its error.
std::atomic<size_t> reader_bytes{0};
std::atomic<size_t> reader_events{0};
std::atomic<size_t> reader_reads{0};

void OutOfTime(int) {
  char text[128];
  const int length = std::snprintf(
      text, sizeof text, "guest_tool: out of time after %zu bytes, %zu events, %zu reads\n",
      reader_bytes.load(), reader_events.load(), reader_reads.load());
  if (length > 0 && write(2, text, static_cast<size_t>(length)) < 0) _exit(142);
  _exit(142);
}

// Through the kernel's sequencer device itself: the program is linked statically, and there
// is no static libasound.
int SeqRead(char** arguments) {
  const int fd = open("/dev/snd/seq", O_RDONLY);
  if (fd < 0) return Fail("/dev/snd/seq");
  snd_seq_client_info client{};
  if (ioctl(fd, SNDRV_SEQ_IOCTL_CLIENT_ID, &client.client) < 0 ||
      ioctl(fd, SNDRV_SEQ_IOCTL_GET_CLIENT_INFO, &client) < 0) {
    return Fail("client");
  }
  std::snprintf(client.name, sizeof client.name, "%s", arguments[0]);
  if (ioctl(fd, SNDRV_SEQ_IOCTL_SET_CLIENT_INFO, &client) < 0) return Fail("client name");
  snd_seq_port_info port{};
  port.addr.client = static_cast<unsigned char>(client.client);
  std::snprintf(port.name, sizeof port.name, "%s", "in");
  port.capability = SNDRV_SEQ_PORT_CAP_WRITE | SNDRV_SEQ_PORT_CAP_SUBS_WRITE;
  port.type = SNDRV_SEQ_PORT_TYPE_MIDI_GENERIC | SNDRV_SEQ_PORT_TYPE_APPLICATION;
  if (ioctl(fd, SNDRV_SEQ_IOCTL_CREATE_PORT, &port) < 0) return Fail("port");
  const size_t count = std::strtoul(arguments[1], nullptr, 10);
  signal(SIGALRM, OutOfTime);
  alarm(static_cast<unsigned>(std::strtoul(arguments[2], nullptr, 10)));
  const long pause_ms = std::strtol(arguments[3], nullptr, 10);
  const timespec pause{pause_ms / 1000, (pause_ms % 1000) * 1000000};
  std::string received;
  int overflows = 0;
  static char buffer[65536];
  while (received.size() < count) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == ENOSPC) {  // the kernel threw away what the queue held
      std::fprintf(stderr, "guest_tool: the queue overflowed after %zu bytes\n", received.size());
      ++overflows;
      continue;
    }
    if (got <= 0) return Fail("read");
    ++reader_reads;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(snd_seq_event)) <= got;) {
      snd_seq_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      at += sizeof event;
      if ((event.flags & SNDRV_SEQ_EVENT_LENGTH_MASK) == SNDRV_SEQ_EVENT_LENGTH_VARIABLE) {
        const size_t length = event.data.ext.len;  // without the kernel's flag bits
        if (event.type == SNDRV_SEQ_EVENT_SYSEX) received.append(buffer + at, length);
        reader_bytes = received.size();
        // The kernel pads the data to a whole number of event records.
        at += static_cast<ssize_t>((length + sizeof event - 1) / sizeof event * sizeof event);
      }
      ++reader_events;
      if (pause_ms > 0) nanosleep(&pause, nullptr);
    }
  }
  if (overflows > 0) std::fprintf(stderr, "guest_tool: the queue overflowed %d times\n", overflows);
  return fwrite(received.data(), 1, received.size(), stdout) == received.size() ? 0 : 125;
}

// The synthesizer's parameter memory, byte by byte, by address (ah << 16 | am << 8 | al).
// Reverb type HALL1 and a four-byte block at 08 00 00 to begin with.
std::map<unsigned, unsigned char> memory = {{0x020100, 0x01}, {0x020101, 0x00}, {0x080000, 0x10},
                                            {0x080001, 0x20}, {0x080002, 0x30}, {0x080003, 0x40}};

unsigned Address(const std::string& m, size_t at) {
  return static_cast<unsigned char>(m[at]) << 16 | static_cast<unsigned char>(m[at + 1]) << 8 |
         static_cast<unsigned char>(m[at + 2]);
}

void Store(unsigned address, const std::string& data) {
  for (size_t i = 0; i < data.size(); ++i) memory[address + static_cast<unsigned>(i)] = data[i];
}

// A parameter's bytes: those stored from its address on, as far as they go (at most 4).
std::string Load(unsigned address, size_t most) {
  std::string data;
  for (; data.size() < most && memory.count(address); ++address) data += memory[address];
  return data;
}

char Checksum(const std::string& bytes) {
  unsigned sum = 0;
  for (char byte : bytes) sum += static_cast<unsigned char>(byte);
  return static_cast<char>((128 - sum % 128) % 128);
}

// The answer to one whole message, or nothing.
std::string Answer(const std::string& m) {
  if (m == std::string("\xF0\x7E\x7F\x06\x01\xF7")) {
    return std::string("\xF0\x7E\x10\x06\x02\x43\x00\x44\x21\x02\x01\x00\x00\x7F\xF7", 15);
  }
  if (m.size() < 8 || m[1] != 0x43 || m[3] != 0x4C) return "";
  const char device = static_cast<char>(m[2] & 0x0F);
  switch (m[2] & 0x70) {
    case 0x10:  // parameter change
      Store(Address(m, 4), m.substr(7, m.size() - 8));
      return "";
    case 0x00:  // bulk dump: count, address, data, checksum
      if (m.size() > 11) Store(Address(m, 6), m.substr(9, m.size() - 11));
      return "";
    case 0x30: {  // parameter request
      const std::string data = Load(Address(m, 4), 2);
      if (data.empty()) return "";
      return std::string("\xF0\x43") + static_cast<char>(0x10 | device) + m.substr(3, 4) + data +
             "\xF7";
    }
    case 0x20: {  // bulk dump request
      const std::string data = Load(Address(m, 4), 4);
      if (data.empty()) return "";
      const std::string body =
          std::string("\x00", 1) + static_cast<char>(data.size()) + m.substr(4, 3) + data;
      return std::string("\xF0\x43") + device + "\x4C" + body + Checksum(body) + "\xF7";
    }
  }
  return "";
}

int Respond(char** arguments) {
  const int fd = open(arguments[0], O_RDWR);
  if (fd < 0) return Fail(arguments[0]);
  std::string message;
  while (true) {
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return Fail("read");
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == '\xF0') message.clear();
      message += buffer[i];
      if (buffer[i] != '\xF7') continue;
      const std::string answer = Answer(message);
      if (!answer.empty() && write(fd, answer.data(), answer.size()) < 0) return Fail("write");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "setcap" && argc >= 4) return SetCapabilities(argc - 2, argv + 2);
  if (command == "run-as" && argc >= 5) return RunAs(argv + 2);
  if (command == "read" && argc == 5) return Read(argv + 2);
  if (command == "respond" && argc == 3) return Respond(argv + 2);
  if (command == "seq-read" && argc == 6) return SeqRead(argv + 2);
  std::fprintf(stderr,
               "usage: guest_tool setcap FILE CAP... | run-as UID GID PROGRAM [ARG...] |"
               " read DEVICE COUNT SECONDS | seq-read NAME COUNT SECONDS MS | respond DEVICE\n");
  return 2;
}
