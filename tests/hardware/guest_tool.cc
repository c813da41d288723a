// Helper inside the emulated PC of the hardware test, where busybox has neither setcap nor a
// way to start a program as another user:
//   guest_tool setcap FILE CAPABILITY...        gives FILE these capabilities (numbers), +ep
//   guest_tool run-as UID GID PROGRAM [ARG...]  runs PROGRAM as that user, without groups
//   guest_tool read DEVICE COUNT SECONDS        copies COUNT bytes from DEVICE to standard
//                                               output; fails when they have not come in time
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "setcap" && argc >= 4) return SetCapabilities(argc - 2, argv + 2);
  if (command == "run-as" && argc >= 5) return RunAs(argv + 2);
  if (command == "read" && argc == 5) return Read(argv + 2);
  std::fprintf(stderr,
               "usage: guest_tool setcap FILE CAP... | run-as UID GID PROGRAM [ARG...] |"
               " read DEVICE COUNT SECONDS\n");
  return 2;
}
