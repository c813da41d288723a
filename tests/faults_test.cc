// Fault tests of the built program: a console that cannot be written, a capture that cannot
// be made, special files named as scripts, user breaks in the middle of a message, and a
// script too big to hold in memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/script_files.h"
#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/midi_file_reader.h"
#include "testing/program_text.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

// Reads until `text` holds at least `size` bytes.
void ReadAtLeast(int fd, std::string& text, size_t size) {
  char buffer[4096];
  while (text.size() < size) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, size - text.size()));
    if (got < 0 && errno == EINTR) continue;
    ASSERT_GT(got, 0) << "the program ended its output early";
    text.append(buffer, static_cast<size_t>(got));
  }
}

const std::string kXgSystemOn("\xF0\x43\x10\x4C\x00\x00\x7E\x00\xF7", 9);

class FaultTest : public ::testing::Test {
 protected:
  ChildOptions Options(std::vector<std::string> arguments) const {
    return {
        .arguments = std::move(arguments), .output = dir_ / "out.syx", .directory = dir_.path()};
  }
  std::string Capture() const { return ReadWholeFile(dir_ / "out.syx"); }

  TempFolder dir_;
};

// ---- The console ------------------------------------------------------------------------

TEST_F(FaultTest, ConsoleThatCannotBeWrittenEndsTheRunBeforeAnythingIsSent) {
  ChildOptions options = Options({"MODE=XG", "F0 7E 7F 09 01 F7"});
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  options.stdout_fd = full;
  Child child(options);
  const std::string err = ReadAll(child.err());
  const ChildExit exit = child.Wait();
  ::close(full);
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 28);
  EXPECT_EQ(err, "Runtime error 028 at standard output: No space left on device.\n");
  // The banner comes first, so the capture was never opened.
  EXPECT_FALSE(fs::exists(dir_ / "out.syx"));
}

TEST_F(FaultTest, StandardOutputWithoutReaderIsAFailedWriteNotASignal) {
  ChildOptions options = Options({"MODE=XG"});
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);  // nobody will ever read
  options.stdout_fd = ends[1];
  Child child(options);
  const std::string err = ReadAll(child.err());
  const ChildExit exit = child.Wait();
  ::close(ends[1]);
  EXPECT_TRUE(exit.exited) << "ended by signal " << exit.status;
  EXPECT_EQ(exit.status, 32);
  EXPECT_EQ(err, "Runtime error 032 at standard output: Broken pipe.\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.syx"));
}

TEST_F(FaultTest, ErrorLineThatCannotBeWrittenStillEndsWithItsStatus) {
  ChildOptions options = Options({"MODE=XG"});
  options.output = dir_ / "missing/out.syx";
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  options.stderr_fd = full;
  Child child(options);
  const std::string out = ReadAll(child.out());
  const ChildExit exit = child.Wait();
  ::close(full);
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 1);
  EXPECT_EQ(out, kBanner + "Using output " + options.output + ".\n");
}

// ---- Long messages, cut short -----------------------------------------------------------

// A script with one command whose message is a million bytes long: F0 7F 7F 04 01 00, the
// value's bytes, F7.
constexpr size_t kLongValueBytes = 1'000'000;

std::string WriteLongMessageScript(const TempFolder& dir) {
  std::string value;
  for (size_t i = 0; i < kLongValueBytes; ++i) value += "7F";
  dir.Write("long.cfg", "F07F7F040100" + value + "F7\r\n");  // raw data, one long message
  return value;
}

std::string LongMessageBytes() {
  std::string bytes = "\xF0\x7F\x7F\x04\x01";
  bytes += '\0';
  bytes.append(kLongValueBytes, '\x7F');
  return bytes + "\xF7";
}

// What the console shows before the first byte's dot: the line is longer than a piece of a
// line (kLinePieceBytes), and its first piece is sent first.
std::string LongMessageAnnouncement(const std::string& value, const std::string& output) {
  const std::string line = "F07F7F040100" + value + "F7";
  return StartLines(output) + "Reading file long.cfg.\nSending " + line.substr(0, kLinePieceBytes) +
         "...";
}

TEST_F(FaultTest, BreakWhileBlockedOnTheConsoleStopsInTheMiddleOfTheMessage) {
  const std::string value = WriteLongMessageScript(dir_);
  const std::string expected = LongMessageBytes();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    ChildOptions options = Options({"LONG"});
    Child child(options);
    const std::string head = LongMessageAnnouncement(value, options.output);
    std::string out;
    ReadAtLeast(child.out(), out, head.size() + 1000);
    ASSERT_EQ(out.substr(0, head.size()), head);
    // The reader stops; the program fills the pipe with dots and waits in its write. The
    // break must end it there, without anybody reading on. On a capture, whose pauses take
    // no time, the one place it can sleep is that write.
    ASSERT_TRUE(AwaitSleeping(child.pid())) << "the program ended before the break";
    ASSERT_EQ(::kill(child.pid(), signal_number), 0);
    const ChildExit exit = child.Wait();
    out += ReadAll(child.out());
    const std::string err = ReadAll(child.err());

    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 255);
    EXPECT_EQ(err, "");
    const std::string dots = out.substr(head.size());
    EXPECT_EQ(dots, std::string(dots.size(), '.')) << "nothing but progress after the break";
    // The byte whose echo was waiting is in the capture; no byte after it.
    const std::string capture = Capture();
    EXPECT_EQ(capture.size(), dots.size() + 1);
    EXPECT_LT(capture.size(), expected.size());
    EXPECT_EQ(capture, expected.substr(0, capture.size()));
  }
}

TEST_F(FaultTest, ReaderGoneInTheMiddleOfTheMessageLeavesACompletePrefix) {
  const std::string value = WriteLongMessageScript(dir_);
  ChildOptions options = Options({"LONG"});
  Child child(options);
  const std::string head = LongMessageAnnouncement(value, options.output);
  std::string out;
  ReadAtLeast(child.out(), out, head.size() + 1000);
  child.CloseOut();
  const std::string err = ReadAll(child.err());
  const ChildExit exit = child.Wait();

  EXPECT_TRUE(exit.exited) << "ended by signal " << exit.status;
  EXPECT_EQ(exit.status, 32);
  EXPECT_EQ(err, "Runtime error 032 at standard output: Broken pipe.\n");
  const std::string expected = LongMessageBytes();
  const std::string capture = Capture();
  EXPECT_GE(capture.size(), 1000u);
  EXPECT_LT(capture.size(), expected.size());
  EXPECT_EQ(capture, expected.substr(0, capture.size()));
}

// ---- Files ------------------------------------------------------------------------------

TEST_F(FaultTest, CaptureInAMissingDirectory) {
  // Named by its path and relative to the working directory.
  for (const std::string& output : {dir_ / "missing/out.syx", std::string("none/out.syx")}) {
    SCOPED_TRACE(output);
    ChildOptions options = Options({"MODE=XG"});
    options.output = output;
    Child child(options);
    const std::string out = ReadAll(child.out());
    const std::string err = ReadAll(child.err());
    const ChildExit exit = child.Wait();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(out, kBanner + "Using output " + output + ".\n");
    EXPECT_EQ(
        err, "ERROR: cannot open output \"" + output + "\": No such file or directory\n" + kWayOut);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_FALSE(fs::exists(dir_ / "none"));
  }
}

// A pipe or device named without a path is no script: found in a folder, it could be one
// that never ends or whose writer never comes. Given by its path, it is read as a script.
TEST_F(FaultTest, FifosAndDevicesAreScriptsOnlyByTheirPath) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.cfg").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir_ / "PIPE2").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", dir_ / "null.cfg");
  // Were any of the first four opened, the run would wait for a writer that never comes.
  Child child(Options({"/Q", "PIPE.CFG", "pipe", "PIPE2", "NULL.CFG", "/dev/null", "F7"}));
  const std::string out = ReadAll(child.out());
  const std::string err = ReadAll(child.err());
  const ChildExit exit = child.Wait();
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 3);
  EXPECT_EQ(out, kBanner + "....\nReading file /dev/null...\n");
  EXPECT_EQ(err,
            "WARNING: File not found: PIPE.CFG\n"
            "WARNING: Unknown command or file: pipe\n"
            "WARNING: Unknown command or file: PIPE2\n"
            "WARNING: File not found: NULL.CFG\n");
  EXPECT_EQ(Capture(), "\xF7");
}

TEST_F(FaultTest, SysExFileIsSentAsItWasChecked) {
  // One message over several read pieces: F0, 200,000 zeros, F7.
  std::string content(200'002, '\0');
  content.front() = '\xF0';
  content.back() = '\xF7';
  const struct {
    const char* name;
    void (*change)(const std::string& path);
  } cases[] = {
      {"a note-on written into it",
       [](const std::string& path) {
         std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(150'000);
         file.write("\x90\x3C\x7F", 3);
       }},
      {"cut short", [](const std::string& path) { fs::resize_file(path, 150'000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("dump.syx", content);
    ChildOptions options = Options({"dump.syx"});
    options.pipe_bytes = 4096;  // the dots of the first bytes fill it
    Child child(options);
    const std::string head = StartLines(options.output) + "Reading file dump.syx.\n";
    std::string out = ReadUntil(child.out(), head + "Sending SYSEX MESSAGE 1 OF 1...");
    ASSERT_TRUE(AwaitSleeping(child.pid())) << "the program ended before the change";
    c.change(dir_ / "dump.syx");
    out += ReadAll(child.out());
    const std::string err = ReadAll(child.err());
    const ChildExit exit = child.Wait();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(err, "");
    const std::string expected_out =
        head + "Sending SYSEX MESSAGE 1 OF 1..." + std::string(content.size(), '.') + "\n\n";
    EXPECT_TRUE(out == expected_out) << "a dot for every byte of the file as it was checked";
    EXPECT_TRUE(Capture() == content) << "the capture is not the file as it was checked";
  }
}

TEST_F(FaultTest, MillionLineScriptStreamsInBoundedMemory) {
  // 48 bytes a line, each sending 48 bytes (a bank select on all sixteen channels).
  std::string line = "BANK_MSB=*=7F // all channels, padded";
  line.resize(46, '.');
  line += "\r\n";
  constexpr size_t kLines = 1'000'000;
  {
    std::ofstream script(dir_ / "big.cfg", std::ios::binary);
    std::string block;
    for (int i = 0; i < 1000; ++i) block += line;
    for (size_t i = 0; i < kLines / 1000; ++i) script << block;
  }
  ChildOptions options = Options({"/Q", "BIG"});
  // Under AddressSanitizer freed memory is kept back for a while unless told otherwise.
  options.environment = {
      {"ASAN_OPTIONS", "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}};
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  options.stdout_fd = null_fd;
  Child child(options);
  const std::string err = ReadAll(child.err());
  const ChildExit exit = child.Wait();
  ::close(null_fd);
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(err, "");

  const std::string capture = Capture();
  ASSERT_EQ(capture.size(), kLines * 48);
  std::string one_line;
  for (int channel = 0; channel < 16; ++channel) {
    one_line += static_cast<char>(0xB0 + channel);
    one_line += std::string("\x00\x7F", 2);
  }
  EXPECT_EQ(capture.substr(0, 48), one_line);
  EXPECT_EQ(capture.substr(capture.size() - 48), one_line);
  // Neither the 48 MB script nor the 48 MB capture is held in memory.
  // The sanitizers' runtime takes memory of its own, more on Debian 13 than on 12.
  EXPECT_LT(exit.max_rss_kib, (kSanitized ? 48 : 16) * 1024) << "maximum resident set in KiB";
}

// ---- Closed standard streams ------------------------------------------------------------

TEST_F(FaultTest, ClosedStandardStreamsAreNeverTakenByTheOutput) {
  // A script that names itself: the run stops with a report on standard error.
  dir_.Write("LOOP.CFG", "F0 7E 7F 09 01 F7\r\nLOOP\r\n");
  const std::vector<std::vector<int>> closed = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& fds : closed) {
    SCOPED_TRACE(::testing::PrintToString(fds));
    ChildOptions options = Options({"MODE=XG", "LOOP"});
    options.output = dir_ / "out.mid";
    options.closed_fds = fds;
    const ChildResult result = RunChild(options);
    EXPECT_EQ(result.status, 202);
    const std::string capture = ReadWholeFile(dir_ / "out.mid");
    // Nothing but the header and the events: the report went to /dev/null, if anywhere.
    ASSERT_GE(capture.size(), 22u);
    EXPECT_EQ(capture.substr(0, 4), "MThd");
    EXPECT_EQ(capture.find("Runtime error"), std::string::npos);
    const MidiFileContents contents = ReadMidiFile(capture);
    EXPECT_EQ(contents.error, "");
    EXPECT_EQ(contents.replayed, kXgSystemOn);
  }
}

// ---- Lookups that fail ------------------------------------------------------------------

TEST_F(FaultTest, LookupOutOfDescriptorsIsAnErrorNotRawData) {
  // Standard input, output and error and the capture: no descriptor is left for reading the
  // directory, where the lower-case name has to be found.
  if (kSanitized) GTEST_SKIP() << "a limit of four open files leaves the sanitizers none";
  dir_.Write("fade.cfg", "XG_MASTERVOL=40\r\n");
  ChildOptions options = Options({"fade"});
  options.max_open_files = 4;
  const ChildResult result = RunChild(options);
  EXPECT_EQ(result.status, 24);
  EXPECT_EQ(result.err, "Runtime error 024 at fade.CFG: Too many open files.\n");
  EXPECT_EQ(Capture(), "") << "FA DE must not be sent";
}

// ---- Memory -----------------------------------------------------------------------------

// A script of one line far longer than any item can use, made sparse, between two messages.
TEST_F(FaultTest, LineOfAQuarterGigabyteIsReadInBoundedMemory) {
  {
    // Blanks first: a NUL byte among the first 4 KiB would make it no script.
    std::ofstream script(dir_ / "long.cfg", std::ios::binary);
    script << "XG_RESET\r\n" << std::string(kScriptCheckBytes, ' ');
  }
  std::filesystem::resize_file(dir_ / "long.cfg", 256u << 20);
  {
    std::ofstream script(dir_ / "long.cfg", std::ios::binary | std::ios::app);
    script << "\r\nF0 7E 7F 09 01 F7 // and so on\r\nXG_RESET\r\n";
  }
  ChildOptions options = Options({"/Q", "LONG"});
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  options.stdout_fd = null_fd;
  options.environment = {
      {"ASAN_OPTIONS", "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}};
  Child child(options);
  ::close(null_fd);
  const std::string err = ReadAll(child.err());
  const ChildExit exit = child.Wait();
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(err, "");
  EXPECT_LT(exit.max_rss_kib, (kSanitized ? 256 : 32) * 1024) << "maximum resident set in KiB";
  const std::string reset("\xF0\x43\x10\x4C\x00\x00\x7F\x00\xF7", 9);
  EXPECT_EQ(Capture(), reset + "\xF0\x7E\x7F\x09\x01\xF7" + reset);
}

TEST_F(FaultTest, EndlessScriptIsReadInBoundedMemoryUntilABreak) {
  // Standard input from a writer that never ends: long comment lines for ever.
  const std::string comment = "// " + std::string(32 * 1024, 'x');
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::dup2(ends[1], 1);
    ::execl("/usr/bin/yes", "yes", comment.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  struct StopWriter {
    pid_t pid;
    ~StopWriter() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } stop_writer{writer};
  ChildOptions options = Options({"/Q", "MODE=XG", "-"});
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  options.stdout_fd = null_fd;
  options.stdin_fd = ends[0];
  // Under AddressSanitizer freed memory is kept back for a while unless told otherwise: each
  // short line's text would pile up to the quarantine's 256 MiB.
  options.environment = {
      {"ASAN_OPTIONS", "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}};
  Child child(options);
  ::close(null_fd);
  ::close(ends[0]);
  const std::string status_path = "/proc/" + std::to_string(child.pid()) + "/status";
  // Until it has read some hundred megabytes.
  const std::string io_path = "/proc/" + std::to_string(child.pid()) + "/io";
  for (long read_bytes = 0; read_bytes < (256L << 20);) {
    const std::string io = ReadWholeFile(io_path);
    const size_t at = io.find("rchar: ");
    ASSERT_NE(at, std::string::npos) << "the program ended early: " << ReadAll(child.err());
    read_bytes = std::stol(io.substr(at + 7));
    ::usleep(10000);
  }
  const std::string status = ReadWholeFile(status_path);
  const size_t at = status.find("VmHWM:");
  ASSERT_NE(at, std::string::npos);
  const long peak_kib = std::stol(status.substr(at + 6));
  ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
  const ChildExit exit = child.Wait();
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 255);
  EXPECT_EQ(ReadAll(child.err()), "");
  EXPECT_EQ(Capture(), kXgSystemOn);
  EXPECT_LT(peak_kib, (kSanitized ? 256 : 32) * 1024) << "peak resident set in KiB";
}

// One script line of 64 MiB of hex digits, on standard input from a pipe: sent as it is read,
// a megabyte at a time, never held whole.
TEST_F(FaultTest, OneLineOfHexDigitsIsSentInBoundedMemory) {
  constexpr size_t kDigits = 64u << 20;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const std::string block(1 << 20, 'F');
    for (size_t written = 0; written < kDigits; written += block.size()) {
      if (::write(ends[1], block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
        ::_exit(1);
      }
    }
    ::_exit(::write(ends[1], "\r\nF7\r\n", 6) == 6 ? 0 : 1);
  }
  ::close(ends[1]);
  ChildOptions options = Options({"/Q", "F0", "-"});
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  options.stdout_fd = null_fd;
  options.stdin_fd = ends[0];
  options.environment = {
      {"ASAN_OPTIONS", "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}};
  Child child(options);
  ::close(null_fd);
  ::close(ends[0]);
  const std::string err = ReadAll(child.err());
  const ChildExit exit = child.Wait();
  int writer_status = -1;
  ::waitpid(writer, &writer_status, 0);
  EXPECT_EQ(writer_status, 0);
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(err, "");
  EXPECT_LT(exit.max_rss_kib, (kSanitized ? 256 : 32) * 1024) << "maximum resident set in KiB";
  const std::string capture = Capture();
  // F0, the digits' bytes, F7 (written in place: GCC 12's -Wrestrict misreads the sum)
  std::string expected(kDigits / 2 + 2, '\xFF');
  expected.front() = '\xF0';
  expected.back() = '\xF7';
  EXPECT_TRUE(capture == expected) << capture.size() << " bytes sent";
}

// Past the head, a piece of a line of raw data that is no raw data is refused (its letter and
// the digits after it), and so is the rest of its line; what came before it has gone, as raw
// data given in items before it would have.
TEST_F(FaultTest, ALetterFarIntoALongLineOfRawDataRefusesTheRest) {
  const std::string digits(3u << 20, '7');
  dir_.Write("long.cfg", digits + "XYZ" + digits + "\r\nF7\r\n");
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ChildOptions options = Options({"/Q", "LONG"});
  options.stdout_fd = null_fd;
  const ChildResult result = RunChild(options);
  ::close(null_fd);
  EXPECT_EQ(result.status, 3);
  const std::string warning = "WARNING: Unknown command or file: X7777";
  EXPECT_EQ(result.err.substr(0, warning.size()), warning);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_TRUE(Capture() == std::string(3u << 19, '\x77') + "\xF7")
      << Capture().size() << " bytes sent";
}

TEST_F(FaultTest, RawDataPastItsLimitPairsItsDigitsAsBelowIt) {
  // A line of "1"s, then a line "5": the digits pair across the two items, whether the
  // first line alone passes the 1 MiB that raw data may wait (odd, or not) or not.
  for (size_t ones : {size_t{1'048'577}, size_t{1'048'575}, size_t{2'097'153}}) {
    SCOPED_TRACE(ones);
    dir_.Write("ones.cfg", std::string(ones, '1') + "\r\n5\r\n");
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ChildOptions options = Options({"/Q", "ONES"});
    options.stdout_fd = null_fd;
    const ChildResult result = RunChild(options);
    ::close(null_fd);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(Capture() == std::string(ones / 2, '\x11') + "\x15")
        << "every digit sent, paired in order";
  }
}

TEST_F(FaultTest, LinePastItsHeadKeepsTheItemRules) {
  // 80,000 characters: longer than the 64 KiB a line keeps whole. Each line is judged as
  // the same line short would be.
  const std::string data = [] {
    std::string text;
    for (int i = 0; i < 40'000; ++i) text += "F0";
    return text;
  }();
  const struct {
    std::string tail;
    std::string capture;
    int status;
  } cases[] = {
      {"XYZ", "\xF7", 3},                                // a letter outside A-F: refused
      {".H", "\xF7", 3},                                 // an H after no digit: refused
      {"=77", std::string(40'000, '\xF0') + "\xF7", 0},  // the value is no raw data
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    dir_.Write("long.cfg", data + c.tail + "\r\nF7\r\n");
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ChildOptions options = Options({"/Q", "LONG"});
    options.stdout_fd = null_fd;
    const ChildResult result = RunChild(options);
    ::close(null_fd);
    EXPECT_EQ(result.status, c.status);
    const std::string warning = "WARNING: Unknown command or file: F0F0";
    EXPECT_EQ(result.err.substr(0, warning.size()), c.status == 0 ? "" : warning);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.status == 0 ? 0 : 1);
    EXPECT_TRUE(Capture() == c.capture) << "sent: " << Capture().size() << " bytes";
  }
}

// A SysEx of 64 MiB fits a MIDI file capture that may use 200 MB: it holds a part of at most
// 64 KiB at a time (as the .syx capture holds its bytes), and the file replays it whole.
TEST_F(FaultTest, MidiCaptureOfAHugeSysExStaysWithinAnAddressSpaceLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  constexpr int kPieces = 2048;  // of 32 KiB each
  dir_.Write("zeros.cfg", std::string(64 * 1024, '0') + "\r\n");
  std::string script = "F0\r\n";
  for (int i = 0; i < kPieces; ++i) script += "ZEROS\r\n";
  dir_.Write("huge.cfg", script + "F7\r\n");
  ChildOptions options = Options({"/Q", "HUGE"});
  options.output = dir_ / "out.mid";
  options.max_memory_bytes = 200L << 20;
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  options.stdout_fd = null_fd;
  const ChildResult result = RunChild(options);
  ::close(null_fd);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(dir_ / "out.mid"));
  EXPECT_EQ(contents.error, "");
  std::string sent(kPieces * 32 * 1024 + 2, '\0');
  sent.front() = '\xF0';
  sent.back() = '\xF7';
  EXPECT_TRUE(contents.replayed == sent) << contents.replayed.size() << " bytes replayed";
  for (const ReadEvent& event : contents.events) ASSERT_LE(event.bytes.size(), 64u * 1024);
}

TEST_F(FaultTest, AllocationFailureIsOneErrorLineWithTheCaptureFinished) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // A value of 48 MiB of hex digits: a command's value is kept whole, and that is more than
  // the address space the run is given.
  {
    std::ofstream script(dir_ / "huge.cfg", std::ios::binary);
    const std::string block(1 << 20, 'F');
    script << "XG_MASTERVOL=";
    for (int i = 0; i < 48; ++i) script << block;
    script << "\r\n";
  }
  ChildOptions options = Options({"MODE=XG", "HUGE"});
  options.output = dir_ / "out.mid";
  options.max_memory_bytes = 64L << 20;
  const ChildResult result = RunChild(options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR: out of memory\n");
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(dir_ / "out.mid"));
  EXPECT_EQ(contents.error, "");
  EXPECT_EQ(contents.replayed, kXgSystemOn);
}

}  // namespace
}  // namespace kelvane::testing
