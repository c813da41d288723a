// Stops of the built program while it waits: signals during blocked writes and opens, every
// signal that ends a program, writes past the file size limit or a full disk, and a terminal
// output that must get its settings back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/midi_file_reader.h"
#include "testing/program_text.h"
#include "testing/pseudo_terminal.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

// One line of a script that sends 48 bytes: bank select MSB 7F on all sixteen channels.
constexpr char kBankLine[] = "BANK_MSB=*=7F\r\n";

std::string BankBytes(int lines) {
  std::string one;
  for (int channel = 0; channel < 16; ++channel) {
    one += static_cast<char>(0xB0 + channel);
    one += std::string("\x00\x7F", 2);
  }
  std::string all;
  for (int i = 0; i < lines; ++i) all += one;
  return all;
}

void WriteBankScript(const TempFolder& dir, int lines) {
  std::string script;
  for (int i = 0; i < lines; ++i) script += kBankLine;
  dir.Write("banks.cfg", script);
}

// A well-formed MIDI file whose events replay a prefix of `sent`, shorter than all of it.
void ExpectWellFormedPrefix(const std::string& path, const std::string& sent) {
  const std::string file = ReadWholeFile(path);
  const MidiFileContents contents = ReadMidiFile(file);
  EXPECT_EQ(contents.error, "") << path;
  ASSERT_GE(file.size(), 22u);
  const uint32_t track_length = (uint8_t(file[18]) << 24) | (uint8_t(file[19]) << 16) |
                                (uint8_t(file[20]) << 8) | uint8_t(file[21]);
  EXPECT_EQ(track_length, file.size() - 22) << "the header tells the real track length";
  EXPECT_LT(contents.replayed.size(), sent.size());
  EXPECT_EQ(contents.replayed, sent.substr(0, contents.replayed.size()));
}

struct StopSignal {
  int number;
  int status;
};
const StopSignal kStopSignals[] = {
    {SIGINT, 255},  {SIGTERM, 255},           {SIGHUP, 255},           {SIGQUIT, 255},
    {SIGUSR1, 138}, {SIGUSR2, 128 + SIGUSR2}, {SIGALRM, 128 + SIGALRM}};

// ---- Signals while a write waits -------------------------------------------------------

TEST(StopSignal, EverySignalThatEndsAProgramFinishesTheMidiCapture) {
  TempFolder dir;
  constexpr int kLines = 2000;
  WriteBankScript(dir, kLines);
  for (const StopSignal& stop : kStopSignals) {
    SCOPED_TRACE(strsignal(stop.number));
    // Nobody reads standard output, so the echo soon waits for room in the pipe (of two
    // pages: a pipe is writable while it has a free page, so one page would hold the run
    // back at its first line, before the capture is opened).
    Child child({.arguments = {"BANKS"},
                 .output = dir / "out.mid",
                 .directory = dir.path(),
                 .pipe_bytes = 8192});
    // On a capture, whose pauses take no time, it sleeps only in a write that waits.
    ASSERT_TRUE(AwaitSleeping(child.pid())) << "the program ended before the signal";
    ASSERT_EQ(::kill(child.pid(), stop.number), 0);
    const ChildExit exit = child.Wait();
    EXPECT_TRUE(exit.exited) << "ended by signal " << exit.status;
    EXPECT_EQ(exit.status, stop.status);
    EXPECT_EQ(ReadAll(child.err()), "");
    ExpectWellFormedPrefix(dir / "out.mid", BankBytes(kLines));
  }
}

TEST(StopSignal, BreakEndsAWriteToACaptureWhoseReaderStalls) {
  TempFolder dir;
  constexpr int kLines = 4000;  // 192,000 bytes: more than a pipe holds
  WriteBankScript(dir, kLines);
  const std::string fifo = dir / "out.syx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    // The reader is there but takes nothing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    Child child({.arguments = {"/Q", "BANKS"},
                 .output = fifo,
                 .directory = dir.path(),
                 .stdout_fd = null_fd});
    ::close(null_fd);
    ASSERT_TRUE(AwaitSleeping(child.pid())) << "the program ended before the signal";
    ASSERT_EQ(::kill(child.pid(), signal_number), 0);
    const ChildExit exit = child.Wait();
    EXPECT_TRUE(exit.exited) << "ended by signal " << exit.status;
    EXPECT_EQ(exit.status, 255);
    EXPECT_EQ(ReadAll(child.err()), "");
    const std::string received = ReadAll(reader);
    ::close(reader);
    const std::string sent = BankBytes(kLines);
    EXPECT_GT(received.size(), 0u);
    EXPECT_LT(received.size(), sent.size());
    EXPECT_EQ(received, sent.substr(0, received.size()));
  }
}

// Standard output's open file is shared with the shell and the other members of a pipeline:
// its flags stay as they were (a sibling's write must not fail with EAGAIN, and a SIGKILL in
// the wait must not leave it non-blocking), and a break still ends a write that waits.
TEST(StopSignal, BreakEndsAStalledConsoleWriteThatLeavesItsFlagsAlone) {
  TempFolder dir;
  WriteBankScript(dir, 10000);  // some 900 KB of console text
  PseudoTerminal terminal;
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  int socket_ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_ends), 0);
  const int small = 4096;
  ::setsockopt(socket_ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::pair<const char*, int> consoles[] = {
      {"pipe", pipe_ends[1]}, {"socket", socket_ends[1]}, {"terminal", terminal.slave()}};
  for (const auto& [kind, console] : consoles) {
    SCOPED_TRACE(kind);
    if (console < 0) {
      std::cout << "no terminal case: " << terminal.failure() << "\n";
      continue;
    }
    // The test's own descriptor shares the program's open file of standard output.
    const int flags_before = ::fcntl(console, F_GETFL);
    ASSERT_EQ(flags_before & O_NONBLOCK, 0);
    Child child({.arguments = {"BANKS"},
                 .output = dir / "out.syx",
                 .directory = dir.path(),
                 .stdout_fd = console});
    ASSERT_TRUE(AwaitSleeping(child.pid())) << "the program ended before the signal";
    EXPECT_EQ(::fcntl(console, F_GETFL), flags_before) << "changed while the write waits";
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    const ChildExit exit = child.Wait();
    EXPECT_TRUE(exit.exited) << "ended by signal " << exit.status;
    EXPECT_EQ(exit.status, 255);
    EXPECT_EQ(::fcntl(console, F_GETFL), flags_before);
  }
  for (int fd : {pipe_ends[0], pipe_ends[1], socket_ends[0], socket_ends[1]}) ::close(fd);
}

TEST(StopSignal, BreakWhileAnOutputWaitsForItsReaderIsABreak) {
  // A named pipe as a capture and as a device file.
  for (const auto& [name, arguments] :
       {std::pair<std::string, std::vector<std::string>>{"out.syx", {"MODE=XG"}},
        {"midi", {"F8"}}}) {
    SCOPED_TRACE(name);
    TempFolder dir;
    const std::string fifo = dir / name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Child child({.arguments = arguments, .output = fifo, .directory = dir.path()});
    const std::string using_output = "Using output " + fifo + ".\n";
    const std::string out = ReadUntil(child.out(), using_output);
    ASSERT_NE(out.find(using_output), std::string::npos) << out;
    ASSERT_TRUE(AwaitSleeping(child.pid())) << "the program ended before the signal";
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    const ChildResult result = child.Finish();
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, "");
  }
}

TEST(StopSignal, BreakEndsASendWithoutPauses) {
  // A device output that never makes a write wait, and one item of 1 MiB (most of a second
  // of system calls): only a check at every byte sees the break before the item ends.
  TempFolder dir;
  std::string sysex(1024 * 1024, '\x01');
  sysex.front() = '\xF0';
  sysex.back() = '\xF7';
  dir.Write("dump.syx", sysex);
  Child child({.arguments = {"/Q", "--byte-pause=0", "dump.syx"},
               .output = "/dev/null",
               .directory = dir.path()});
  const std::string reading = "Reading file dump.syx";
  ASSERT_NE(ReadUntil(child.out(), reading).find(reading), std::string::npos);
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const ChildResult result = child.Finish();
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err, "");
}

TEST(MidiCapture, ThatCannotSeekIsRefusedBeforeAnythingIsSent) {
  TempFolder dir;
  const std::string fifo = dir / "out.mid";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const ChildResult result =
      RunChild({.arguments = {"MODE=XG"}, .output = fifo, .directory = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR: cannot write output \"" + fifo +
                            "\": a MIDI file needs a seekable file\n" + kWayOut);
  EXPECT_EQ(result.out.find("MPU-401 ready."), std::string::npos);
  EXPECT_EQ(ReadAll(reader), "");
  ::close(reader);
}

// ---- Writes that fail -------------------------------------------------------------------

TEST(FileSizeLimit, MidiCaptureEndsWithAnErrorAndStaysWellFormed) {
  TempFolder dir;
  constexpr int kLines = 3000;  // some 150 KiB of events
  WriteBankScript(dir, kLines);
  const ChildResult result = RunChild({.arguments = {"/Q", "BANKS"},
                                       .output = dir / "out.mid",
                                       .directory = dir.path(),
                                       .max_file_bytes = 64 * 1024});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "ERROR: cannot write output \"" + dir / "out.mid" + "\": File too large\n" + kWayOut);
  EXPECT_LE(fs::file_size(dir / "out.mid"), 64u * 1024);
  ExpectWellFormedPrefix(dir / "out.mid", BankBytes(kLines));
}

// A short run's capture is written once, when it is completed: that write failing is one
// error, and the file, cut back to what reached it whole, still takes its name.
TEST(FileSizeLimit, MidiCaptureWhoseOnlyWriteFailsIsOneErrorAndKeepsItsName) {
  for (const size_t limit : {40u, 30u, 10u}) {
    SCOPED_TRACE(limit);
    TempFolder dir;
    const ChildResult result = RunChild({.arguments = {"MODE=XG", "R_TYPE=HALL2"},
                                         .output = dir / "out.mid",
                                         .directory = dir.path(),
                                         .max_file_bytes = limit});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "ERROR: cannot write output \"" + dir / "out.mid" + "\": File too large\n" + kWayOut);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"out.mid"});
    EXPECT_LE(fs::file_size(dir / "out.mid"), limit);
  }
}

TEST(FileSizeLimit, ConsoleOnAFileReportsARuntimeError) {
  TempFolder dir;
  const std::string console = dir / "console.txt";
  const int console_fd = ::open(console.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(console_fd, 0);
  const ChildResult result = RunChild({.arguments = {"MODE=XG"},
                                       .output = dir / "out.syx",
                                       .directory = dir.path(),
                                       .stdout_fd = console_fd,
                                       .max_file_bytes = 40});
  ::close(console_fd);
  EXPECT_EQ(result.status, 27);
  EXPECT_EQ(result.err, "Runtime error 027 at standard output: File too large.\n");
  EXPECT_EQ(fs::file_size(console), 40u);
}

TEST(FullDisk, MidiCaptureEndsWithAnErrorAndStaysWellFormed) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempFolder dir;
  const std::string disk = dir / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
  }
  struct Unmount {
    const std::string& path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{disk};
  constexpr int kLines = 3000;
  WriteBankScript(dir, kLines);
  const ChildResult result = RunChild(
      {.arguments = {"/Q", "BANKS"}, .output = disk + "/out.mid", .directory = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR: cannot write output \"" + disk +
                            "/out.mid\": No space left on device\n" + kWayOut);
  ExpectWellFormedPrefix(disk + "/out.mid", BankBytes(kLines));
}

// ---- A terminal as the output -------------------------------------------------------------

class TerminalOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!terminal_.Made()) GTEST_SKIP() << terminal_.failure();
    ASSERT_EQ(::tcgetattr(terminal_.slave(), &before_), 0);
    ASSERT_TRUE(before_.c_lflag & ECHO);
    ASSERT_TRUE(before_.c_lflag & ICANON);
    ASSERT_TRUE(before_.c_oflag & ONLCR);
  }

  void ExpectSettingsAsBefore() {
    termios after;
    ASSERT_EQ(::tcgetattr(terminal_.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_cflag, before_.c_cflag);
  }

  TempFolder dir_;
  PseudoTerminal terminal_;
  termios before_{};
};

TEST_F(TerminalOutput, GetsItsSettingsBackAfterTheRun) {
  // The note 0A: a terminal left cooked would turn that byte into 0D 0A.
  const ChildResult result =
      RunChild({.arguments = {"90 0A 7F"}, .output = terminal_.path(), .directory = dir_.path()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(terminal_.Read(3), std::string("\x90\x0A\x7F")) << "raw: no byte changed";
  ExpectSettingsAsBefore();
}

TEST_F(TerminalOutput, GetsItsSettingsBackAfterABreak) {
  Child child({.arguments = {"DELAY=FFFF"}, .output = terminal_.path(), .directory = dir_.path()});
  const std::string out = ReadUntil(child.out(), "MPU-401 ready.\n");
  ASSERT_NE(out.find("MPU-401 ready.\n"), std::string::npos) << out;
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const ChildResult result = child.Finish();
  EXPECT_EQ(result.status, 255);
  ExpectSettingsAsBefore();
}

}  // namespace
}  // namespace kelvane::testing
