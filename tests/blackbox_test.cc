// Black-box tests of the built program through a .syx capture: console text, exit status
// and the bytes sent.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/program_text.h"

namespace kelvane::testing {
namespace {

const std::string kStart = StartLines("out.syx");

class ProgramTest : public ::testing::Test {
 protected:
  ChildResult Run(const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> environment = {
                      {"KELVANE_OUTPUT", "out.syx"}}) {
    options.arguments = arguments;
    options.directory = dir.path();
    options.environment = std::move(environment);
    return RunChild(options);
  }

  Bytes Captured(const std::string& name = "out.syx") const {
    return BytesOf(ReadWholeFile(dir / name));
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  TempFolder dir;
  ChildOptions options;
};

TEST_F(ProgramTest, RawDataOnTheCommandLineGoesOutAtTheFinalFlush) {
  const ChildResult result = Run({"F0", "7E", "7F", "09", "01", "F7"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kStart + "Sending F07E7F0901F7.........\n\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Captured(), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
}

TEST_F(ProgramTest, CommandsInVerboseAndQuietMode) {
  ChildResult result = Run({"MODE=XG", "bank_lsb=a=01", "/V"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner +
                            "Using output out.syx.\n"
                            "Pauses: 10 ms after each byte, 0 ms after each message.\n"
                            "Device number: 0 (XG and GS messages carry 10).\n"
                            "MPU-401 ready.\n"
                            "Sending XG SYSTEM ON... F0 43 10 4C 00 00 7E 00 F7\n"
                            "Sending C=A BANK_LSB=01... BA 20 01\n\n");
  EXPECT_EQ(Captured(),
            (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7, 0xBA, 0x20, 0x01}));

  result = Run({"MODE=XG", "R_TYPE=HALL3", "F0", "7E", "/Q"});
  EXPECT_EQ(result.status, 3);  // the reverb type was not sent
  EXPECT_EQ(result.out, kBanner + "....\n");
  EXPECT_EQ(result.err, "WARNING: Unknown reverb type: HALL3 (did you mean HALL1?)\n");
  EXPECT_EQ(Captured().size(), 11u);

  // On one terminal a quiet run's warning continues its line of dots.
  options.one_terminal = true;
  result = Run({"MODE=XG", "R_TYPE=HALL3", "F0", "7E", "/Q"});
  EXPECT_EQ(result.out,
            kBanner + ".WARNING: Unknown reverb type: HALL3 (did you mean HALL1?)\n...\n");
}

// A command of ours never guesses what was left out: the part forgotten or a part that is
// none sends nothing and ends with status 3; the first command set's empty value is 00.
TEST_F(ProgramTest, AValueLeftOutOrAPartThatIsNoneSendsNothing) {
  ChildResult result = Run({"P_VOLUME=64", "P_VOLUME=10=64", "GS_PARAM=400130", "/Q"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err,
            "WARNING: P_VOLUME needs a part and a value: P_VOLUME=part=value (part 0 to F or *)\n"
            "WARNING: Invalid part for P_VOLUME: 10 (0 to F, the first part is 0; * for all)\n"
            "WARNING: GS_PARAM needs an address and data: GS_PARAM=address=data (three address "
            "bytes, then one to sixteen data bytes, each 00 to 7F)\n");
  EXPECT_TRUE(Captured().empty());
  result = Run({"XG_MASTERVOL", "/Q"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Captured(), (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7}));
}

TEST_F(ProgramTest, OnlySwitches) {
  const ChildResult result = Run({"/Q"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "\n");
  EXPECT_TRUE(Captured().empty());
}

TEST_F(ProgramTest, UsageScreen) {
  const ChildResult result = Run({});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, kBanner.size() + 1), kBanner + "\n");
  EXPECT_NE(result.out.find(kUsageLine), std::string::npos);
  EXPECT_NE(result.out.find("For example: \"kelvane F0 7E 7F 09 01 F7\"\n"), std::string::npos);
  EXPECT_FALSE(Exists("out.syx"));  // nothing opened
}

TEST_F(ProgramTest, PortAddressFromSwitchesAndEnvironment) {
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string shown;
  } cases[] = {
      {{"F7"}, {}, "330"},
      {{"/P=220"}, {}, "220"},
      {{"/p=33a"}, {}, "33A"},
      {{"/PA330"}, {}, "A330"},
      {{"/PORT=220", "/P300"}, {}, "300"},
      {{"F7"}, {{"MPU", "33a"}}, "33A"},
      {{"F7"}, {{"MPU", "0"}, {"BLASTER", "A220 I5 D1 H5 P300 T6"}}, "300"},
      {{"F7"}, {{"MPU", "FFFF"}, {"BLASTER", "a220 i5 d1 p310"}}, "310"},
      {{"F7"}, {{"BLASTER", "A220 I5 D1 T4"}}, "330"},
      {{"F7", "/P=240"}, {{"MPU", "300"}}, "240"},
      // The long forms and the hex forms of the switch.
      {{"F7", "--port=2a0"}, {{"MPU", "300"}}, "2A0"},
      {{"F7", "/P=0x2A0"}, {{"MPU", "300"}}, "2A0"},
      {{"F7", "-p2a0H"}, {{"MPU", "300"}}, "2A0"},
      {{"F7", "/PORT=2A0h"}, {{"MPU", "300"}}, "2A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // The port shows only with the I/O port output, which cannot be had here; its line comes
    // before the ports are opened.
    const ChildResult result = Run(c.arguments, c.environment);
    EXPECT_EQ(result.out, kBanner + "Using port 0x" + c.shown + ".\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("ERROR: cannot access I/O ports 0x" + c.shown), std::string::npos);
  }
}

TEST_F(ProgramTest, UnknownOutput) {
  const ChildResult result = Run({"MODE=XG"}, {{"KELVANE_OUTPUT", "out.txt"}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(
      result.err,
      "ERROR: Unknown output: out.txt\n"
      "Outputs are port, FILE.syx, FILE.mid, hw:CARD,DEV, seq:CLIENT:PORT, a device path or - "
      "(standard output).\n");
}

TEST_F(ProgramTest, ResetOnTheCaptureIsAcknowledged) {
  const ChildResult result = Run({"MPU_RESET", "F7"});
  EXPECT_EQ(result.out, kStart +
                            "Resetting MPU-401...\nEnabling UART mode...\n"
                            "Sending F7....\n\n");
  EXPECT_EQ(Captured(), Bytes{0xF7});
}

// A switch written in a script does not act there, and the run says so, once a line; the
// old-style comment lines stay silent.
TEST_F(ProgramTest, ASwitchInAScriptWarnsThatItIsAComment) {
  dir.Write("SETUP.CFG", "/D=3\r\n/ device 3 above\r\n--byte-pause=0\r\n-- end --\r\nXG_RESET\r\n");
  const ChildResult result = Run({"SETUP", "/Q"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err,
            "WARNING: /D=3 in SETUP.CFG is a comment: switches hold only on the command line\n"
            "WARNING: --byte-pause=0 in SETUP.CFG is a comment: switches hold only on the command "
            "line; in a script BYTE_PAUSE= sets it, in hex\n");
  // Device number 0 still: XG's 10.
  EXPECT_EQ(Captured(), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7}));
}

TEST_F(ProgramTest, ScriptsNamedOnTheCommandLine) {
  dir.Write("xg.cfg", "mode=xg\r\n- a comment line\r\nsub\r\n");
  dir.Write("SUB.CFG", "R_TYPE=HALL1\nF0 7E 7F 09 01 F7\n");
  ChildResult result = Run({"XG", "/Q"});
  EXPECT_EQ(result.status, 0);
  // Dots: MODE; then SUB's two lines and SUB itself; then the item XG.
  EXPECT_EQ(result.out, kBanner + "\nReading file xg.cfg..\nReading file SUB.CFG.....\n");
  EXPECT_EQ(Captured().size(), 9u + 10u + 6u);

  result = Run({dir / "xg.cfg"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(kStart.size(), 13), "Reading file ");
  EXPECT_EQ(Captured().size(), 25u);
}

TEST_F(ProgramTest, NestingTooDeepStopsWithoutSendingPendingData) {
  dir.Write("LOOP.CFG", "F0 7E 7F 09 01 F7\r\nLOOP\r\n");
  const ChildResult result = Run({"R_TIME=40", "LOOP", "/Q"});
  EXPECT_EQ(result.status, 202);
  EXPECT_EQ(result.err, "Runtime error 202 at LOOP.CFG: script files nested too deeply.\n");
  EXPECT_EQ(Captured().size(), 9u);  // R_TIME only: the pending raw data stays unsent
}

TEST_F(ProgramTest, ScriptThatCannotBeOpenedEndsTheRun) {
  // Root reads any file whatever its mode, so the open is made to fail by the limit on open
  // files: standard input, output and error, the capture, and no room for the script.
  if (kSanitized) GTEST_SKIP() << "a limit of four open files leaves the sanitizers none";
  dir.Write("SETUP.CFG", "MODE=XG\r\n");
  options.max_open_files = 4;
  const ChildResult result = Run({"R_TIME=40", "SETUP", "F7"});
  EXPECT_EQ(result.status, 24);
  EXPECT_EQ(result.err, "Runtime error 024 at SETUP.CFG: Too many open files.\n");
  EXPECT_NE(result.out.find("Reading file SETUP.CFG.\n"), std::string::npos);
  EXPECT_EQ(Captured().size(), 9u);
}

}  // namespace
}  // namespace kelvane::testing
