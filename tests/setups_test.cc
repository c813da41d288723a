// Black-box tests of setup files as users keep them: checksums checked before a message given
// to the run is sent, and the pauses a script sets for itself. Console text as one terminal
// shows it, the bytes sent and their times, the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/midi_file_reader.h"
#include "testing/program_text.h"

namespace kelvane::testing {
namespace {

// A GS reset (right), an XG parameter change (no checksum), an XG bulk dump of one byte
// whose checksum should be 03 (00+01+00+00+7E+7E = FD).
const std::string kGsReset = "F0 41 10 42 12 40 00 7F 00 41 F7";
const std::string kXgOn = "F0 43 10 4C 00 00 7E 00 F7";
const std::string kWrongDump = "F0 43 00 4C 00 01 00 00 7E 7E 7F F7";
const std::string kMendedDump = "F0 43 00 4C 00 01 00 00 7E 7E 03 F7";
const std::string kWrongDt1 = "F0 41 10 42 12 40 01 30 04 00 F7";

std::string Dots(size_t bytes) { return std::string(3 + bytes, '.'); }

class SetupsTest : public ::testing::Test {
 protected:
  SetupsTest() { dir.Write("dump.syx", HexByteString(kGsReset + kXgOn + kWrongDump)); }

  ChildResult Run(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment = {}) {
    ChildOptions options;
    options.arguments = arguments;
    options.directory = dir.path();
    options.environment = environment;
    options.environment["KELVANE_OUTPUT"] = "out.syx";
    options.one_terminal = true;
    return RunChild(options);
  }
  std::string Captured() const { return HexText(ReadWholeFile(dir / "out.syx")); }

  TempFolder dir;
};

TEST_F(SetupsTest, AWrongChecksumIsKeptBackMendedOrSentByTheMode) {
  const std::string file_start = "Reading file dump.syx.\nSending SYSEX MESSAGE 1 OF 3" + Dots(11) +
                                 "\nSending SYSEX MESSAGE 2 OF 3" + Dots(9) + "\n";
  const std::string kept_back =
      "WARNING: Bad checksum in message 3 of dump.syx: 7Fh, should be 03h (not sent; "
      "--checksums=fix sends it mended)\n";
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string text;  // after the start lines
    std::string bytes;
    int status;
  } cases[] = {
      {{"dump.syx"}, {}, file_start + kept_back + "\n", kGsReset + " " + kXgOn, 3},
      {{"--checksums=fix", "dump.syx"},
       {},
       file_start + "Sending SYSEX MESSAGE 3 OF 3" + Dots(12) + "\n\n",
       kGsReset + " " + kXgOn + " " + kMendedDump,
       0},
      {{"dump.syx"},
       {{"KELVANE_CHECKSUMS", "off"}},
       file_start + "Sending SYSEX MESSAGE 3 OF 3" + Dots(12) + "\n\n",
       kGsReset + " " + kXgOn + " " + kWrongDump,
       0},
      {{"--checksums=check", "dump.syx"},
       {{"KELVANE_CHECKSUMS", "off"}},
       file_start + kept_back + "\n",
       kGsReset + " " + kXgOn,
       3},
      // Raw data is named by its bytes; the run goes on with the next message.
      {{kWrongDt1, "MODE=XG"},
       {},
       "WARNING: Bad checksum in F0 41 10 42 12 40 01 30 04 00 F7: 00h, should be 0Bh (not sent; "
       "--checksums=fix sends it mended)\nSending XG SYSTEM ON" +
           Dots(9) + "\n\n",
       kXgOn,
       3},
      {{"C0 05", kWrongDt1, kGsReset},
       {},
       "WARNING: Bad checksum in F0 41 10 42 12 40 01 30 04 00 F7: 00h, should be 0Bh (not sent; "
       "--checksums=fix sends it mended)\nSending C0 05 " +
           kGsReset + Dots(13) + "\n\n",
       "C0 05 " + kGsReset,
       3},
      // The commands build their own checksums.
      {{"GS_PARAM=400130=04"},
       {},
       "Sending GS PARAMETER 400130=04" + Dots(11) + "\n\n",
       "F0 41 10 42 12 40 01 30 04 0B F7",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ChildResult result = Run(c.arguments, c.environment);
    EXPECT_EQ(result.out, StartLines("out.syx") + c.text);
    EXPECT_EQ(Captured(), c.bytes);
    EXPECT_EQ(result.status, c.status);
  }
}

// A .mid item's events pass the same check, named by their place among its events.
TEST_F(SetupsTest, AMidiFileItemsMessagesAreCheckedToo) {
  ASSERT_EQ(Run({"--checksums=off", "--output=bad.mid", kWrongDt1, "C0 05"}).status, 0);
  ChildResult result = Run({"bad.mid"});
  EXPECT_EQ(result.out, StartLines("out.syx") +
                            "Reading file bad.mid.\n"
                            "WARNING: Bad checksum in message 1 of bad.mid: 00h, should be 0Bh "
                            "(not sent; --checksums=fix sends it mended)\n"
                            "Sending C0 05" +
                            Dots(2) + "\n\n");
  EXPECT_EQ(Captured(), "C0 05");
  EXPECT_EQ(result.status, 3);
  result = Run({"--checksums=fix", "bad.mid"});
  EXPECT_EQ(Captured(), "F0 41 10 42 12 40 01 30 04 0B F7 C0 05");
  EXPECT_EQ(result.status, 0);
}

TEST_F(SetupsTest, VerboseModeSaysWhatItMended) {
  const ChildResult result = Run({"/V", "--checksums=fix", kWrongDt1});
  EXPECT_NE(result.out.find("\nChecksum mended in F0 41 10 42 12 40 01 30 04 00 F7: 00h to 0Bh.\n"
                            "Sending F0 41 10 42 12 40 01 30 04 0B F7... F0 41 10 42 12 40 01 30 "
                            "04 0B F7\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.status, 0);
}

// The explanation of a file with a wrong checksum runs with --checksums=off, and sends the
// file's bytes exactly; one without says nothing of checksums.
TEST_F(SetupsTest, AnExplanationOfAWrongChecksumRunsWithChecksumsOff) {
  dir.Write("right.syx", HexByteString(kGsReset + kXgOn));
  for (const std::string name : {"dump.syx", "right.syx"}) {
    SCOPED_TRACE(name);
    ChildOptions options{.arguments = {"--explain", name}, .directory = dir.path()};
    const ChildResult explained = RunChild(options);
    ASSERT_EQ(explained.status, 0) << explained.err;
    std::istringstream lines(explained.out);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    const bool wrong = name == "dump.syx";
    EXPECT_EQ(line.find(" --checksums=off ") != std::string::npos, wrong) << line;
    // Run with the switches of that line, as its user would.
    std::istringstream words(line.substr(std::string("// kelvane").size()));
    std::vector<std::string> arguments;
    for (std::string word; words >> word && word != "NAME";) arguments.push_back(word);
    arguments.push_back("again");
    dir.Write("again.CFG", explained.out);
    const ChildResult result = Run(arguments);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(ReadWholeFile(dir / "out.syx"), ReadWholeFile(dir / name));
  }
  // Read from a pipe, whose end comes last, the file gets a last comment instead.
  const int fd = ::open((dir / "dump.syx").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ChildOptions options{.arguments = {"--explain", "-"}, .directory = dir.path(), .stdin_fd = fd};
  const ChildResult piped = RunChild(options);
  ::close(fd);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(piped.out.ends_with("\n// holds a wrong checksum: run it with --checksums=off\n"))
      << piped.out;
}

// A script's pauses end with it; verbose mode says what is in force as it changes, and the
// MIDI file capture shows the times.
TEST_F(SetupsTest, AScriptsPausesEndWithItAndVerboseModeShowsThem) {
  dir.Write("FAST.CFG", "BYTE_PAUSE=0\r\nMODE=GM\r\n");
  ChildOptions options{.arguments = {"/V", "FAST", "XG_MASTERVOL=7F"},
                       .output = "out.mid",
                       .directory = dir.path(),
                       .one_terminal = true};
  const ChildResult result = RunChild(options);
  EXPECT_EQ(result.status, 0);
  const std::string pauses = "Pauses: 10 ms after each byte, 0 ms after each message.\n";
  EXPECT_EQ(result.out, kBanner + "Using output out.mid.\n" + pauses +
                            "Device number: 0 (XG and GS messages carry 10).\n"
                            "MPU-401 ready.\n"
                            "Reading file FAST.CFG.\n"
                            "Pauses: 0 ms after each byte, 0 ms after each message.\n"
                            "Sending GM SYSTEM ON... F0 7E 7F 09 01 F7\n" +
                            pauses + "Sending MASTER VOLUME=7F... F0 7F 7F 04 01 00 7F F7\n\n");
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(dir / "out.mid"));
  ASSERT_EQ(contents.error, "");
  ASSERT_EQ(contents.events.size(), 2u);
  EXPECT_EQ(contents.events[0].time_ms, 10);        // after the start's 10 ms
  EXPECT_EQ(contents.events[1].time_ms, 10 + 500);  // GM's bytes at no pause, MODE's 500 ms
  EXPECT_EQ(contents.end_ms, 510 + 8 * 10);         // the volume at the run's 10 ms again
}

}  // namespace
}  // namespace kelvane::testing
