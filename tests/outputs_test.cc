// Black-box tests of the built kelvane on device outputs (a named pipe) and on MIDI file
// and .syx captures: the bytes and their order, event times, failures and early stops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/midi_file_reader.h"
#include "testing/program_text.h"

namespace kelvane::testing {
namespace {

// One run to the end with KELVANE_OUTPUT=`output`, in `directory`.
ChildResult RunKelvane(const std::vector<std::string>& arguments, const std::string& output,
                       const std::string& directory) {
  return RunChild({.arguments = arguments, .output = output, .directory = directory});
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  while (times-- > 0) out += text;
  return out;
}

// The read end of a named pipe, opened before the program opens the other end.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
  }
  ~FifoReader() { Close(); }

  // Reads until `count` bytes have come or the writer has closed its end.
  std::string Read(size_t count = SIZE_MAX) {
    std::string received;
    while (received.size() < count) {
      pollfd wait{.fd = fd_, .events = POLLIN, .revents = 0};
      if (::poll(&wait, 1, kStuckMs) <= 0) {
        ADD_FAILURE() << "no byte for " << kStuckMs << " ms";
        break;
      }
      char buffer[256];
      ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - received.size()));
      if (n == 0 || (n < 0 && errno != EAGAIN)) break;
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
    return received;
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static constexpr int kStuckMs = 30'000;  // a guard against a hang, not a time limit
  int fd_;
};

class DeviceOutputRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0); }

  TempFolder folder_;
  const std::string fifo_ = folder_ / "midi";
};

TEST_F(DeviceOutputRun, NamedPipeReceivesEveryByteInOrder) {
  FifoReader reader(fifo_);
  Child run({.arguments = {"BANK_MSB=0=7F", "90 3C 40", "f8"},
             .output = fifo_,
             .directory = folder_.path()});
  EXPECT_EQ(reader.Read(), ByteString({0xB0, 0x00, 0x7F, 0x90, 0x3C, 0x40, 0xF8}));
  const ChildResult finished = run.Finish();
  EXPECT_EQ(finished.status, 0);
  EXPECT_NE(finished.out.find("Using output " + fifo_ + ".\nMPU-401 ready.\n"), std::string::npos)
      << finished.out;
  EXPECT_EQ(finished.err, "");
}

TEST_F(DeviceOutputRun, ReaderThatGoesAwayStopsTheRunWithAnError) {
  FifoReader reader(fifo_);
  Child run({.arguments = {"F0 7E 7F 09 01 F7", "F0 7E 7F 09 01 F7"},
             .output = fifo_,
             .directory = folder_.path()});
  EXPECT_EQ(reader.Read(1), ByteString({0xF0}));
  reader.Close();
  const ChildResult finished = run.Finish();
  EXPECT_EQ(finished.status, 1);
  EXPECT_EQ(finished.err, "ERROR: cannot write output \"" + fifo_ + "\": Broken pipe\n" + kWayOut);
}

TEST_F(DeviceOutputRun, UserBreakStopsTheRunAtOnce) {
  const std::string sent = Repeat(ByteString({0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}), 10);
  FifoReader reader(fifo_);
  Child run({.arguments = {HexText(sent, "")}, .output = fifo_, .directory = folder_.path()});
  std::string received = reader.Read(2);
  run.Signal(SIGINT);
  received += reader.Read();
  const ChildResult finished = run.Finish();
  EXPECT_EQ(finished.status, 255);
  EXPECT_EQ(finished.err, "");
  EXPECT_LT(received.size(), sent.size());
  EXPECT_EQ(received, sent.substr(0, received.size()));
}

// --wait: a device file that is not there yet; the run says once that it waits, goes on
// when the file comes (here a named pipe with its reader), and every byte arrives.
TEST_F(DeviceOutputRun, WaitGoesOnOnceTheOutputIsThere) {
  const std::string later = folder_ / "later";
  Child run({.arguments = {"--wait=30", "90 3C 40"}, .output = later, .directory = folder_.path()});
  const std::string waiting = "Waiting up to 30 s for " + later + "...\n";
  const std::string said = ReadUntil(run.out(), waiting);
  ASSERT_NE(said.find(waiting), std::string::npos) << said;
  ASSERT_EQ(::mkfifo(later.c_str(), 0600), 0);
  FifoReader reader(later);
  EXPECT_EQ(reader.Read(), ByteString({0x90, 0x3C, 0x40}));
  const ChildResult finished = run.Finish();
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.out.find("Waiting"), std::string::npos);  // said once
  EXPECT_EQ(finished.out.substr(0, 15), "MPU-401 ready.\n");
  EXPECT_EQ(finished.err, "");
}

// The time runs out: the failure of today, "within" the time; a break ends the wait.
TEST_F(DeviceOutputRun, WaitEndsWhenTheTimeRunsOutOrABreakComes) {
  const std::string missing = folder_ / "missing";
  const ChildResult timed_out = RunChild({.arguments = {"90 3C 40"},
                                          .output = missing,
                                          .environment = {{"KELVANE_WAIT", "1"}},
                                          .directory = folder_.path()});
  EXPECT_EQ(timed_out.status, 1);
  EXPECT_NE(timed_out.out.find("Waiting up to 1 s for " + missing + "...\n"), std::string::npos);
  EXPECT_EQ(timed_out.err, "ERROR: cannot open output \"" + missing +
                               "\": No such file or directory within 1 s\n" + kWayOut);
  Child run(
      {.arguments = {"--wait=3600", "90 3C 40"}, .output = missing, .directory = folder_.path()});
  ReadUntil(run.out(), "Waiting up to 3600 s");
  run.Signal(SIGINT);
  const ChildResult broken = run.Finish();
  EXPECT_EQ(broken.status, 255);
  EXPECT_EQ(broken.err, "");
}

// When the output is standard output's own file ("-", or a path to that file), nothing but
// MIDI reaches it: the console's text, banner and all, goes to standard error.
TEST(StandardOutput, GetsOnlyTheMidiAndTheTextGoesToStandardError) {
  TempFolder folder;
  for (const std::string output : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(output);
    const ChildResult finished = RunKelvane({"F0 7E 7F 09 01 F7"}, output, folder.path());
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.out, ByteString({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(finished.err, kBanner + "Using output " + output + ".\nMPU-401 ready.\n" +
                                "Sending F07E7F0901F7.........\n\n");
  }
  const ChildResult quiet =
      RunChild({.arguments = {"/Q", "--output", "-", "F0", "F7"}, .directory = folder.path()});
  EXPECT_EQ(quiet.out, ByteString({0xF0, 0xF7}));
  EXPECT_EQ(quiet.err, kBanner + "..\n");

  // A file the shell opened for standard output gets the bytes after what it holds (>>).
  folder.Write("dump.syx", "\xF0\xF7");
  const int file = ::open((folder / "dump.syx").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const ChildResult appended =
      RunChild({.arguments = {"/Q", "/O=-", "F7"}, .directory = folder.path(), .stdout_fd = file});
  ::close(file);
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_EQ(appended.err, kBanner + ".\n");
  EXPECT_EQ(ReadWholeFile(folder / "dump.syx"), ByteString({0xF0, 0xF7, 0xF7}));
}

TEST(DeviceOutputErrors, OpenFailureOrUnknownOutput) {
  TempFolder folder;
  folder.Write("notes.txt", "not a device");
  const std::string forms =
      "Outputs are port, FILE.syx, FILE.mid, hw:CARD,DEV, seq:CLIENT:PORT, a device path or - "
      "(standard output).\n";
  const struct {
    std::string output;
    int status;
    std::string err;
  } kCases[] = {
      // A cable unplugged: the path is named and the reason given.
      {folder / "missing", 1,
       "ERROR: cannot open output \"" + folder / "missing" + "\": No such file or directory\n" +
           kWayOut},
      {folder / "notes.txt/x", 1,
       "ERROR: cannot open output \"" + folder / "notes.txt/x" + "\": Not a directory\n" + kWayOut},
      {folder / "notes.txt", 2, "ERROR: Unknown output: " + folder / "notes.txt" + "\n" + forms},
      {folder.path(), 1,
       "ERROR: cannot open output \"" + folder.path() + "\": Is a directory\n" + kWayOut},
      {"midi", 2, "ERROR: Unknown output: midi\n" + forms},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    const ChildResult finished = RunKelvane({"F0 7E 7F 09 01 F7"}, c.output, folder.path());
    EXPECT_EQ(finished.status, c.status);
    EXPECT_EQ(finished.err, c.err);
  }
}

constexpr bool kAlsaBuiltIn = KELVANE_ALSA_BUILT_IN;

// The library's own reason follows the name; which one depends on the machine's sound cards.
TEST(AlsaOutputErrors, DeviceThatIsNotThere) {
  TempFolder folder;
  for (const std::string output : {"hw:99,0", "seq:99:0"}) {
    SCOPED_TRACE(output);
    const ChildResult finished = RunKelvane({"F0 7E 7F 09 01 F7"}, output, folder.path());
    if (!kAlsaBuiltIn) {
      EXPECT_EQ(finished.status, 2);
      EXPECT_EQ(finished.err, "ERROR: ALSA outputs are not built in: " + output + "\n");
      continue;
    }
    EXPECT_EQ(finished.status, 1);
    const std::string start = "ERROR: cannot open output \"" + output + "\": ";
    EXPECT_EQ(finished.err.substr(0, start.size()), start);
    ASSERT_TRUE(finished.err.ends_with("\n" + kWayOut));
    const size_t reason_end = finished.err.size() - kWayOut.size() - 1;
    EXPECT_GT(reason_end, start.size());
    EXPECT_EQ(finished.err.find('\n'), reason_end) << "one line, then the way out";
    // Without a sequencer, the reason says what is missing, as the list does.
    if (output.starts_with("seq:") && !std::filesystem::exists("/dev/snd/seq")) {
      EXPECT_NE(finished.err.find(": No such file or directory (is snd-seq loaded?)\n"),
                std::string::npos)
          << finished.err;
    }
  }
}

TEST(OutputSwitch, NamesTheOutputOverTheEnvironment) {
  TempFolder folder;
  const std::string sysex = ByteString({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  // An absolute path after "=" is still the switch's, and the item pass passes it over.
  for (const std::string switch_text : {"/O=", "-o=", "--output=", "--OUTPUT="}) {
    SCOPED_TRACE(switch_text);
    const std::string capture = folder / "Out.syx";
    const ChildResult finished =
        RunChild({.arguments = {"F0 7E 7F 09 01 F7", switch_text + capture},
                  .output = "env.syx",
                  .directory = folder.path()});
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.out.substr(0, kBanner.size() + capture.size() + 15),
              kBanner + "Using output " + capture + ".\n");
    EXPECT_EQ(ReadWholeFile(capture), sysex);
    EXPECT_FALSE(std::filesystem::exists(folder / "env.syx"));
    std::filesystem::remove(capture);
  }
  const ChildResult missing = RunKelvane({"MODE=XG", "/O"}, "", folder.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, kBanner);
  EXPECT_EQ(missing.err, "ERROR: Missing output name: /O\n");
}

TEST(OutputList, ListsWithoutOpeningAnyOutput) {
  TempFolder folder;
  for (const char* list_switch : {"/L", "-l", "--list"}) {
    SCOPED_TRACE(list_switch);
    const ChildResult finished = RunChild({.arguments = {"MODE=XG", list_switch},
                                           .output = "out.syx",
                                           .environment = {{"MPU", "300"}},
                                           .directory = folder.path()});
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.err, "");
    const std::string start = kBanner + "Outputs:\n  port  MPU-401 at 0x300 ";
    ASSERT_EQ(finished.out.substr(0, start.size()), start);
    // Whether this run could reach the ports depends on the machine and the privilege.
    const std::string port_line =
        finished.out.substr(start.size(), finished.out.find('\n', start.size()) - start.size());
    EXPECT_TRUE(port_line == "through the I/O ports" ||
                port_line == "(needs root or CAP_SYS_RAWIO)" ||
                port_line.starts_with("(unreachable: "))
        << port_line;
    EXPECT_TRUE(finished.out.ends_with(kCaptureForms));
    if (!std::filesystem::exists("/dev/snd")) {
      EXPECT_EQ(finished.out, start + port_line + "\n" +
                                  (kAlsaBuiltIn ? "  No raw MIDI devices.\n"
                                                  "  No sequencer (is snd-seq loaded?).\n"
                                                : "  No MIDI device files.\n") +
                                  kCaptureForms);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out.syx"));
  }
}

// A user without the privilege cannot reach the ports, and the list says so; the run that
// tries is shown the way to another output.
TEST(OutputList, SaysWhenThisRunCannotReachThePort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  TempFolder folder;
  const uid_t nobody = 65534;
  const ChildResult listed =
      RunChild({.arguments = {"--list"}, .directory = folder.path(), .user = nobody});
  if (listed.status == 127) GTEST_SKIP() << "the program's folder is closed to other users";
  EXPECT_EQ(listed.status, 0);
  const size_t line = listed.out.find("  port  MPU-401 at 0x330 (");
  ASSERT_NE(line, std::string::npos) << listed.out;
  const std::string reason = listed.out.substr(line + 26, listed.out.find('\n', line) - line - 26);
  EXPECT_TRUE(reason == "needs root or CAP_SYS_RAWIO)" || reason.starts_with("unreachable: "))
      << reason;

  const ChildResult sent =
      RunChild({.arguments = {"MODE=XG"}, .directory = folder.path(), .user = nobody});
  EXPECT_EQ(sent.status, 1);
  EXPECT_TRUE(sent.err.starts_with("ERROR: cannot access I/O ports 0x330 and 0x331: ")) << sent.err;
  EXPECT_TRUE(sent.err.ends_with("\n" + kWayOut)) << sent.err;
  EXPECT_EQ(std::count(sent.err.begin(), sent.err.end(), '\n'), 2);
}

// The bytes a capture holds: a .syx file as it is, a MIDI file as a player replays it.
std::string CapturedBytes(const std::string& path) {
  const std::string file = ReadWholeFile(path);
  if (!path.ends_with(".mid")) return file;
  const MidiFileContents contents = ReadMidiFile(file);
  EXPECT_EQ(contents.error, "") << path;
  return contents.replayed;
}

const char* PwMidiDump() {
  static const bool present = std::system("command -v pw-mididump >/dev/null 2>&1") == 0;
  return present ? "pw-mididump" : nullptr;
}

struct DumpLine {
  double sec;
  std::string text;
};

// pw-mididump's reading of the file: one line per event, meta events included. It stops
// without a word at an event it cannot read, so a damaged file shows as missing lines.
std::vector<DumpLine> DumpWithPwMidiDump(const std::string& path, int& status) {
  FILE* pipe = ::popen(("pw-mididump '" + path + "' 2>&1").c_str(), "r");
  std::vector<DumpLine> lines;
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::istringstream line(buffer);
    std::string track, number, sec;
    if (!(line >> track >> number >> sec) || track != "track:" || !sec.starts_with("sec:")) {
      continue;
    }
    std::string text;
    std::getline(line >> std::ws, text);
    lines.push_back({std::stod(sec.substr(4)), text});
  }
  status = pipe == nullptr ? -1 : ::pclose(pipe);
  return lines;
}

std::string DumpHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += {kDigits[byte >> 4], kDigits[byte & 0x0F], ' '};
  }
  return text;
}

// Checks that pw-mididump reads every event of a capture, at its time, to the end.
void ExpectPwMidiDumpAgrees(const std::string& path) {
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(path));
  int status = 0;
  const std::vector<DumpLine> lines = DumpWithPwMidiDump(path, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), contents.events.size() + 2) << "a tempo, the events, the end";
  EXPECT_EQ(lines.front().text.rfind("Meta: Tempo: 1000000 microseconds", 0), 0u);
  EXPECT_EQ(lines.back().text, "Meta: End Of Track");
  EXPECT_NEAR(lines.back().sec, contents.end_ms / 1000, 1e-6);
  for (size_t i = 0; i < contents.events.size(); ++i) {
    const ReadEvent& event = contents.events[i];
    const DumpLine& line = lines[i + 1];
    SCOPED_TRACE(line.text);
    EXPECT_NEAR(line.sec, event.time_ms / 1000, 1e-6);
    // pipewire before 1.4 shows the event's length byte after f0 or f7; 1.4 shows none.
    if (event.status == 0xF7 || event.status == 0xF0) {
      const std::string data = event.status == 0xF7 ? event.bytes : event.bytes.substr(1);
      const std::string kind = event.status == 0xF7 ? "SysEx: f7 " : "SysEx: f0 ";
      const std::string length = DumpHex(ByteString({static_cast<int>(data.size())}));
      EXPECT_TRUE(line.text == kind + length + DumpHex(data) || line.text == kind + DumpHex(data))
          << line.text;
    }
  }
}

class MidiFileRun : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(MidiFileRun, XgSetupEventsAtTheMillisecondTheyWereSent) {
  const std::vector<std::string> arguments{
      "MODE=XG", "R_TYPE=HALL1", "DELAY=64", "BANK_MSB=0=7F", "F0", "7E", "7F", "09", "01", "F7"};
  const ChildResult finished = RunKelvane(arguments, "setup.MID", folder_.path());
  ASSERT_EQ(finished.status, 0) << finished.err;
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(folder_ / "setup.MID"));
  ASSERT_EQ(contents.error, "");
  const std::vector<ReadEvent> expected{
      {10, 0xF0, ByteString({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})},
      {600, 0xF0, ByteString({0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7})},
      {800, 0xB0, ByteString({0xB0, 0x00, 0x7F})},
      {830, 0xF0, ByteString({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7})},
  };
  EXPECT_EQ(contents.events, expected);
  EXPECT_EQ(contents.end_ms, 890);

  ASSERT_EQ(RunKelvane(arguments, "setup.syx", folder_.path()).status, 0);
  EXPECT_EQ(contents.replayed, ReadWholeFile(folder_ / "setup.syx"));
  if (PwMidiDump() != nullptr) ExpectPwMidiDumpAgrees(folder_ / "setup.MID");
}

TEST_F(MidiFileRun, BytesOutsideCompleteMessagesReplayInTheirPlace) {
  const std::string sent = ByteString({0x3C, 0xF8, 0x90, 0x3C, 0xF8, 0x40, 0x3E, 0x40, 0xF0, 0x43,
                                       0x12, 0xB0, 0x07, 0xF7, 0xF2, 0x01, 0x02, 0xF0, 0x7E});
  const ChildResult finished = RunKelvane({HexText(sent, "")}, "odd.midi", folder_.path());
  ASSERT_EQ(finished.status, 0) << finished.err;
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(folder_ / "odd.midi"));
  ASSERT_EQ(contents.error, "");
  const std::vector<ReadEvent> expected{
      {10, 0xF7, ByteString({0x3C})},
      {20, 0xF7, ByteString({0xF8})},
      {30, 0xF7, ByteString({0x90, 0x3C})},  // a real-time byte came between its bytes
      {50, 0xF7, ByteString({0xF8})},
      {60, 0xF7, ByteString({0x40})},
      {70, 0x90, ByteString({0x90, 0x3E, 0x40})},  // running status, written in full
      {90, 0xF7, ByteString({0xF0, 0x43, 0x12})},
      {120, 0xF7, ByteString({0xB0, 0x07})},
      {140, 0xF7, ByteString({0xF7})},
      {150, 0xF7, ByteString({0xF2, 0x01, 0x02})},
      {180, 0xF7, ByteString({0xF0, 0x7E})},
  };
  EXPECT_EQ(contents.events, expected);
  EXPECT_EQ(contents.end_ms, 200);
  if (PwMidiDump() != nullptr) ExpectPwMidiDumpAgrees(folder_ / "odd.midi");
}

TEST(PwMidiDump, IsThereToCheckCaptures) {
  if (PwMidiDump() == nullptr) GTEST_SKIP() << "pw-mididump (Debian package pipewire-bin) absent";
  // It must refuse what is not a MIDI file, or its agreement would prove nothing.
  TempFolder folder;
  folder.Write("broken.mid", "MThd");
  int status = 0;
  DumpWithPwMidiDump(folder / "broken.mid", status);
  EXPECT_NE(status, 0);
}

// The names in `folder`, sorted: a temporary file left behind shows here.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CaptureAfterEarlyStop : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Capture() const { return folder_ / (std::string("out") + GetParam()); }
  TempFolder folder_;
};

TEST_P(CaptureAfterEarlyStop, KeepsEveryByteSentBeforeARuntimeError) {
  folder_.Write("LOOP.CFG", "BANK_MSB=0=7F\r\nLOOP\r\n");  // names itself
  const ChildResult finished = RunKelvane({"LOOP"}, Capture(), folder_.path());
  EXPECT_EQ(finished.status, 202);
  EXPECT_EQ(CapturedBytes(Capture()), Repeat(ByteString({0xB0, 0x00, 0x7F}), 16));
}

TEST_P(CaptureAfterEarlyStop, KeepsEveryByteSentBeforeAUserBreak) {
  const std::string sent = Repeat(ByteString({0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}), 3400);
  const std::string announcement = "Sending " + HexText(sent, "") + "...";
  // A small pipe that the test stops reading holds the run back while the break comes.
  Child run({.arguments = {HexText(sent, "")},
             .output = Capture(),
             .directory = folder_.path(),
             .pipe_bytes = 4096});
  std::string out;
  size_t dots_from = std::string::npos;
  while (dots_from == std::string::npos || out.size() < dots_from + 1000) {
    char buffer[4096];
    ssize_t n = ::read(run.out(), buffer, sizeof buffer);
    ASSERT_GT(n, 0) << out;
    out.append(buffer, static_cast<size_t>(n));
    if (size_t at = out.find(announcement); at != std::string::npos) {
      dots_from = at + announcement.size();
    }
  }
  run.Signal(SIGINT);
  const ChildResult finished = run.Finish();
  out += finished.out;
  EXPECT_EQ(finished.status, 255);
  EXPECT_EQ(finished.err, "");

  const size_t dots = out.size() - dots_from;
  ASSERT_EQ(out.find_first_not_of('.', dots_from), std::string::npos);
  const std::string captured = CapturedBytes(Capture());
  EXPECT_GE(captured.size(), dots);  // each byte is written before its dot
  EXPECT_LE(captured.size(), dots + 1);
  EXPECT_LT(captured.size(), sent.size());
  EXPECT_EQ(captured, sent.substr(0, captured.size()));
  if (Capture().ends_with(".mid") && PwMidiDump() != nullptr) ExpectPwMidiDumpAgrees(Capture());
}

// A crash while the capture is written leaves the file the name had as it was.
TEST_P(CaptureAfterEarlyStop, ACrashLeavesTheOldFileWhole) {
  const std::string old = "an earlier capture";
  folder_.Write(std::string("out") + GetParam(), old);
  folder_.Write("banks.cfg", Repeat("BANK_MSB=*=7F\r\n", 3000));  // 144,000 bytes
  // Nobody reads the small pipe of standard output: the run waits there, mid-capture.
  Child run({.arguments = {"BANKS"},
             .output = Capture(),
             .directory = folder_.path(),
             .pipe_bytes = 8192});
  ASSERT_TRUE(AwaitSleeping(run.pid())) << "the program ended before the kill";
  run.Signal(SIGKILL);
  run.Wait();
  EXPECT_EQ(ReadWholeFile(Capture()), old);
  // The replacement had no name yet: nothing of it is left.
  EXPECT_EQ(Names(folder_.path()),
            (std::vector<std::string>{"banks.cfg", std::string("out") + GetParam()}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, CaptureAfterEarlyStop, ::testing::Values(".syx", ".mid"),
                         [](const auto& info) { return std::string(info.param + 1); });

// ---- A capture replaces its file only at the end -----------------------------------------

// An item that is the capture, however named, is read as the file was before the run: the
// dump the user keeps comes out of the run unchanged, links and permissions included.
TEST(CaptureReplacesItsFile, AnItemThatIsTheCaptureIsSentAsItWas) {
  const std::string dump = HexByteString("F0 43 10 4C 00 00 7E 00 F7 F0 7E 7F 09 01 F7");
  const struct {
    const char* output;    // KELVANE_OUTPUT
    const char* argument;  // before the item; empty: none
    const char* item;
  } cases[] = {
      {"setup.syx", "", "setup.syx"},
      {"", "/O=setup.syx", "./setup.syx"},
      {"", "/O=link.syx", "setup.syx"},  // the output through a symbolic link
      {"setup.syx", "", "alias.syx"},    // the item through a hard link
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + c.argument + " " + c.item);
    TempFolder folder;
    folder.Write("setup.syx", dump);
    ASSERT_EQ(::chmod((folder / "setup.syx").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("setup.syx", (folder / "link.syx").c_str()), 0);
    ASSERT_EQ(::link((folder / "setup.syx").c_str(), (folder / "alias.syx").c_str()), 0);
    std::vector<std::string> arguments = {"/Q", c.item};
    if (*c.argument != '\0') arguments.insert(arguments.begin(), c.argument);
    const ChildResult result =
        RunChild({.arguments = arguments, .output = c.output, .directory = folder.path()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(HexText(ReadWholeFile(folder / "setup.syx")), HexText(dump));
    struct stat info;
    ASSERT_EQ(::lstat((folder / "setup.syx").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(::lstat((folder / "link.syx").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Names(folder.path()),
              (std::vector<std::string>{"alias.syx", "link.syx", "setup.syx"}));
  }
}

// A user who may write the file but not add one to its folder still gets the capture.
TEST(CaptureReplacesItsFile, InAFolderThatTakesNoNewFileItIsWrittenInPlace) {
  TempFolder folder;
  folder.Write("out.syx", "old");
  ASSERT_EQ(::chmod((folder / "out.syx").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  const ChildResult result = RunChild({.arguments = {"/Q", "F0 7E 7F 09 01 F7"},
                                       .output = folder / "out.syx",
                                       .directory = folder.path(),
                                       .user = UnprivilegedUser()});
  ::chmod(folder.path().c_str(), 0700);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(HexText(ReadWholeFile(folder / "out.syx")), "F0 7E 7F 09 01 F7");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.syx"});
}

// A file the user may not write is not replaced either, though its folder takes new files.
TEST(CaptureReplacesItsFile, AFileTheUserMayNotWriteIsRefusedAndKept) {
  TempFolder folder;
  folder.Write("out.syx", "old");
  ASSERT_EQ(::chmod((folder / "out.syx").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  const ChildResult result = RunChild({.arguments = {"/Q", "F0 7E 7F 09 01 F7"},
                                       .output = folder / "out.syx",
                                       .directory = folder.path(),
                                       .user = UnprivilegedUser()});
  ::chmod(folder.path().c_str(), 0700);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR: cannot open output \"" + folder / "out.syx" +
                            "\": Permission denied\n" + kWayOut);
  EXPECT_EQ(ReadWholeFile(folder / "out.syx"), "old");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.syx"});
}

// ---- Files shared with others, a rename that fails, the replacement while it is written --

struct FileOwner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  ino_t inode;
};

FileOwner OwnerOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {info.st_uid, info.st_gid, info.st_mode & 07777, info.st_ino};
}

// A capture keeps the owner, group, mode and links that others rely on: it replaces a file
// only where the replacement is the same to everyone, and otherwise writes it in place.
TEST(CaptureKeepsWhatOthersShare, OwnerGroupModeAndLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root";
  const struct {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t writer;
    std::vector<gid_t> writer_groups;
    bool hard_link;
    bool replaced;              // a new file in the name's place, else the old one written in place
    mode_t folder_mode = 0777;  // 01777: sticky, as /tmp
  } cases[] = {
      {"root writes a user's file", 1000, 1000, 0640, 0, {}, false, true},
      {"a member writes another member's group file", 2001, 2900, 0664, 2002, {2900}, false, false},
      {"... in a sticky folder", 2001, 2900, 0664, 2002, {2900}, false, false, 01777},
      {"the owner, a member of the file's group", 2002, 2900, 0664, 2002, {2900}, false, true},
      {"the owner, not in the file's group", 2002, 2900, 0664, 2002, {}, false, false},
      {"the owner of a file with a second link", 2002, 2002, 0644, 2002, {}, true, false},
  };
  const std::string sent = "F0 7E 7F 09 01 F7";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder / "shared.syx";
    folder.Write("shared.syx", "old");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.hard_link) {
      ASSERT_EQ(::link(file.c_str(), (folder / "alias.syx").c_str()), 0);
    }
    ASSERT_EQ(::chmod(folder.path().c_str(), c.folder_mode), 0);
    const FileOwner before = OwnerOf(file);
    ChildOptions options{.arguments = {"/Q", sent}, .output = file, .directory = folder.path()};
    if (c.writer != 0) options.user = c.writer, options.groups = c.writer_groups;
    const ChildResult result = RunChild(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(HexText(ReadWholeFile(file)), sent);
    const FileOwner after = OwnerOf(file);
    EXPECT_EQ(after.uid, before.uid);
    EXPECT_EQ(after.gid, before.gid);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.inode != before.inode, c.replaced);
    if (c.hard_link) {
      EXPECT_EQ(HexText(ReadWholeFile(folder / "alias.syx")), sent);
    }
    EXPECT_EQ(Names(folder.path()).size(), c.hard_link ? 2u : 1u) << "a temporary file left";
  }
}

// The run's open file that no name leads to, in the file system of `folder`: the replacement
// that Linux makes without a name. Empty: none.
std::string UnnamedFileOf(pid_t pid, const std::string& folder) {
  struct stat where {};
  EXPECT_EQ(::stat(folder.c_str(), &where), 0);
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    struct stat info;
    if (::stat(fd.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0 &&
        info.st_dev == where.st_dev) {
      return fd.path();
    }
  }
  return "";
}

// Starts `options` (a run of BANKS that fills the small pipe nobody reads, into `file`, whose
// mode is 0644) and waits until the program itself sleeps mid-capture, then checks that the
// replacement, `named` in the folder or not, is its owner's alone until it is complete and
// has the old file's mode only then.
void ExpectAPrivateReplacement(const ChildOptions& options, const std::string& file, bool named) {
  const std::string folder = std::filesystem::path(file).parent_path();
  Child run(options);
  const std::string program = std::filesystem::canonical(BuiltProgram());
  const std::string exe = "/proc/" + std::to_string(run.pid()) + "/exe";
  std::error_code error;
  for (int waited_ms = 0; std::filesystem::read_symlink(exe, error) != program; ++waited_ms) {
    ASSERT_LT(waited_ms, 10'000) << "the program did not start within 10 s";
    ::usleep(1000);
  }
  ASSERT_TRUE(AwaitSleeping(run.pid())) << "the program ended before the look";
  const std::vector<std::string> names = Names(folder);
  std::string replacement;
  if (named) {
    ASSERT_EQ(names.size(), 3u) << "banks.cfg, open.syx and the replacement";
    replacement = folder + "/" + (names[0] == "banks.cfg" ? names[1] : names[0]);
    ASSERT_NE(replacement, file);
  } else {
    EXPECT_EQ(names, (std::vector<std::string>{"banks.cfg", "open.syx"}))
        << "the folder changes only at the end";
    replacement = UnnamedFileOf(run.pid(), folder);
    ASSERT_NE(replacement, "") << "no unnamed file open in the run";
  }
  EXPECT_EQ(OwnerOf(replacement).mode, 0600u) << replacement;
  const ChildResult finished = run.Finish();
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(OwnerOf(file).mode, 0644u);
  EXPECT_EQ(CapturedBytes(file).size(), 3000u * 48);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"banks.cfg", "open.syx"}));
}

// The folder of the two tests below: an old open.syx of mode 0644, and BANKS, a
// script of 3000 bank selects. Returns the capture's path.
std::string OldCaptureBesideBanks(TempFolder& folder) {
  const std::string file = folder / "open.syx";
  folder.Write("open.syx", "old");
  EXPECT_EQ(::chmod(file.c_str(), 0644), 0);
  folder.Write("banks.cfg", Repeat("BANK_MSB=*=7F\r\n", 3000));
  return file;
}

// Nobody else can open the replacement while it is written. Linux makes it without a name:
// the folder, whose listing the script lookup keeps, stays as it was until the end.
TEST(CaptureKeepsWhatOthersShare, TheReplacementIsPrivateUntilItIsComplete) {
  TempFolder folder;
  const std::string file = OldCaptureBesideBanks(folder);
  ExpectAPrivateReplacement(
      {.arguments = {"BANKS"}, .output = file, .directory = folder.path(), .pipe_bytes = 8192},
      file, false);
}

// Where the unnamed file could not be named at the end (no /proc, here an empty tmpfs over
// it), the replacement has a hidden name from the start, as on other systems.
TEST(CaptureKeepsWhatOthersShare, WithoutProcTheReplacementHasAPrivateNameOfItsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "a mount over /proc needs root";
  if (::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace here";
  if (kSanitized) GTEST_SKIP() << "the sanitizers need /proc";
  TempFolder folder;
  const std::string file = OldCaptureBesideBanks(folder);
  ExpectAPrivateReplacement(
      {.arguments = {"-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\"",
                     BuiltProgram(), "BANKS"},
       .output = file,
       .directory = folder.path(),
       .pipe_bytes = 8192,
       .program = "/usr/bin/unshare"},
      file, true);
}

// A folder closed to new files while the capture is written: the replacement, which has no
// name yet, cannot be given one at the end. The content then goes into the name's own file,
// and verbose mode says so; a new name gets none, and the run says why.
TEST(CaptureKeepsWhatOthersShare, AReplacementThatCannotBeNamedAtTheEndIsWrittenInPlace) {
  const std::optional<uid_t> user = UnprivilegedUser();
  if (!user) GTEST_SKIP() << "a folder closed to its owner's new files needs another user";
  for (const bool old_file : {true, false}) {
    SCOPED_TRACE(old_file ? "an old file" : "a new name");
    TempFolder folder;
    const std::string file = folder / "open.syx";
    folder.Write("banks.cfg", Repeat("BANK_MSB=*=7F\r\n", 3000));
    if (old_file) {
      folder.Write("open.syx", "old");
      ASSERT_EQ(::chown(file.c_str(), *user, *user), 0);
    }
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const ino_t inode = old_file ? OwnerOf(file).inode : 0;
    Child run({.arguments = {"/V", "BANKS"},
               .output = file,
               .directory = folder.path(),
               .pipe_bytes = 8192,
               .user = user});
    ASSERT_TRUE(AwaitSleeping(run.pid())) << "the program ended before the folder was closed";
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const ChildResult finished = run.Finish();
    ::chmod(folder.path().c_str(), 0700);
    if (old_file) {
      EXPECT_EQ(finished.status, 0);
      EXPECT_EQ(finished.err, "");
      EXPECT_NE(finished.out.find("Output \"" + file +
                                  "\" written in place: its temporary file could not be "
                                  "renamed over it (Permission denied).\n"),
                std::string::npos)
          << finished.out.substr(finished.out.size() - std::min<size_t>(400, finished.out.size()));
      EXPECT_EQ(CapturedBytes(file).size(), 3000u * 48);
      EXPECT_EQ(OwnerOf(file).inode, inode);
    } else {
      EXPECT_EQ(finished.status, 1);
      EXPECT_EQ(finished.err,
                "ERROR: cannot write output \"" + file + "\": Permission denied\n" + kWayOut);
      EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_EQ(Names(folder.path()).size(), old_file ? 2u : 1u) << "a temporary file left";
  }
}

// A capture that is a file bind-mounted in place cannot be renamed over (EBUSY): it is
// written in place then, and verbose mode says so.
TEST(CaptureKeepsWhatOthersShare, AFailedRenameWritesInPlaceAndLosesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  if (::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace here";
  for (const char* extension : {".syx", ".mid"}) {
    SCOPED_TRACE(extension);
    TempFolder folder;
    const std::string mounted = folder / (std::string("mounted") + extension);
    const std::string shown = folder / (std::string("shown") + extension);
    folder.Write(std::string("mounted") + extension, "old");
    folder.Write(std::string("shown") + extension, "under the mount");
    const std::string command = "unshare -m sh -c 'mount --make-rprivate / && mount --bind " +
                                mounted + " " + shown + " && exec " + BuiltProgram() +
                                " /V /O=" + shown + " F0 7E 7F 09 01 F7' >" + folder / "out" +
                                " 2>" + folder / "err";
    const int status = ::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(folder / "err");
    EXPECT_EQ(ReadWholeFile(folder / "err"), "");
    EXPECT_NE(ReadWholeFile(folder / "out")
                  .find("Output \"" + shown +
                        "\" written in place: its temporary file could not be renamed over it "
                        "(Device or resource busy).\n"),
              std::string::npos)
        << ReadWholeFile(folder / "out");
    EXPECT_EQ(HexText(CapturedBytes(mounted)), "F0 7E 7F 09 01 F7");
    EXPECT_EQ(ReadWholeFile(shown), "under the mount");
    EXPECT_EQ(Names(folder.path()).size(), 4u) << "a temporary file left";
  }
}

// Where the capture must be written in place, an item that names it is sent as the file was:
// in a folder that takes no new file (as a user who may not change it), and for a name too
// long for the temporary one.
TEST(CaptureReplacesItsFile, WrittenInPlaceAnItemThatIsTheCaptureIsSentAsItWas) {
  const std::string dump = HexByteString("F0 43 10 4C 00 00 7E 00 F7 F0 7E 7F 09 01 F7");
  const std::string long_name = std::string(240, 'd') + ".syx";
  const struct {
    const char* name;
    std::string file;  // in the folder, also the output
    std::string item;
    bool locked;  // the folder takes no new file
  } cases[] = {
      {"the same name", "setup.syx", "setup.syx", true},
      {"from a script in another folder", "setup.syx", "SCRIPTS/OUTER", true},
      {"a name too long for its temporary file", long_name, long_name, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write(c.file, dump);
    ASSERT_EQ(::chmod((folder / c.file).c_str(), 0666), 0);
    ASSERT_EQ(::mkdir((folder / "scripts").c_str(), 0755), 0);
    folder.Write("scripts/outer.cfg", "INNER\r\n");
    folder.Write("scripts/inner.cfg", "../" + c.file + "\r\n");
    ASSERT_EQ(::chmod(folder.path().c_str(), c.locked ? 0555 : 0777), 0);
    const ChildResult result = RunChild({.arguments = {"/Q", c.item},
                                         .output = folder / c.file,
                                         .directory = folder.path(),
                                         .user = c.locked ? UnprivilegedUser() : std::nullopt});
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(HexText(ReadWholeFile(folder / c.file)), HexText(dump));
    std::vector<std::string> names = {"scripts", c.file};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names(folder.path()), names);
  }
}

}  // namespace
}  // namespace kelvane::testing
