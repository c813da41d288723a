// Black-box tests of setup files as users keep them: checksums checked before a message given
// to the run is sent. Console text as one terminal shows it, the bytes sent, the exit status.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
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
}

}  // namespace
}  // namespace kelvane::testing
