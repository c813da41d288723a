// Tests for script files: lookup, line ends, nesting, announcements.
#include "commands/scripts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/interpreter.h"
#include "common/stop.h"
#include "testing/files.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using Bytes = std::vector<uint8_t>;

// MODE=XG sends these nine bytes and R_TYPE=HALL1 the ten of kHall1, so the recorded bytes show
// which lines ran and in what order.
const Bytes kXgOn{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
const Bytes kHall1{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7};

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

class ScriptTest : public testing::RunFixture {
 protected:
  testing::TempFolder dir{testing::TempFolder::kAsWorkingDirectory};
};

TEST_F(ScriptTest, EveryKindOfLineEndEndsALine) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    // Writes pile up over the rounds, so without this the second line end would be compared with
    // two scripts' bytes.
    mpu.writes.clear();
    dir.Write("SETUP.CFG", std::string("MODE=XG") + end + "R_TYPE=HALL1" + end);
    ProcessItem(run, "SETUP");
    EXPECT_EQ(mpu.DataBytes(), Join(kXgOn, kHall1));
  }
}

TEST_F(ScriptTest, LastLineWithoutLineEndIsRead) {
  dir.Write("SETUP.CFG", "MODE=XG\r\nR_TYPE=HALL1");
  // The lower-case name also has to find SETUP.CFG, since lookup ignores case.
  ProcessItem(run, "setup");
  EXPECT_EQ(mpu.DataBytes(), Join(kXgOn, kHall1));
}

TEST_F(ScriptTest, CtrlZEndsTheFile) {
  // In these literals \x1A ends at the first character that is no hex digit. Text starting with a
  // digit or A to F right after it would be read into the escape.
  const struct {
    const char* content;
    Bytes sent;
  } cases[] = {
      {"MODE=XG\r\n\x1AR_TYPE=HALL1\r\n", kXgOn},
      {"MODE=XG\x1A\r\nR_TYPE=HALL1\r\n", kXgOn},  // text before it on its line still counts
      {"\x1AMODE=XG\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    mpu.writes.clear();
    dir.Write("SETUP.CFG", c.content);
    ProcessItem(run, "SETUP");
    EXPECT_EQ(mpu.DataBytes(), c.sent);
  }
}

TEST_F(ScriptTest, CommentDashAndBlankLinesAreIgnored) {
  dir.Write("SETUP.CFG",
            "// a comment\r\n- a dash line\r\n/ a slash line\r\n   \r\n\r\n"
            "mode = xg // XG start-up\r\n");
  run.quiet_mode = true;
  ProcessItem(run, "SETUP");
  EXPECT_EQ(mpu.DataBytes(), kXgOn);
  // The first of the three dots closes the announcement itself; the ignored lines add none.
  EXPECT_EQ(Out(), "\nReading file SETUP.CFG...");  // one dot for MODE, one for SETUP
}

TEST_F(ScriptTest, RawDataLineIsOneItemAndStaysPendingAfterTheScript) {
  dir.Write("RAW.CFG", "f0 7e 7f 09 01 f7\r\n");
  run.quiet_mode = true;
  ProcessItem(run, "RAW");
  // The script changes no pause, and its data waits on past its end, in upper case and without
  // blanks.
  EXPECT_EQ(run.pending_data, "F07E7F0901F7");
  EXPECT_TRUE(mpu.writes.empty());
  EXPECT_EQ(Out(), "\nReading file RAW.CFG...");
}

TEST_F(ScriptTest, AnnouncementOutsideQuietMode) {
  dir.Write("SETUP.CFG", "R_TIME=40\r\n");
  ProcessItem(run, "SETUP");
  // REVERB TIME is a nine-byte message: twelve dots are one a byte and three more.
  EXPECT_EQ(Out(), "Reading file SETUP.CFG.\nSending REVERB TIME=40" + std::string(12, '.') + "\n");
}

TEST_F(ScriptTest, EmptyScriptIsAnnouncedAndStillEarnsItsDot) {
  dir.Write("EMPTY.CFG", "");
  run.quiet_mode = true;
  ProcessItem(run, "EMPTY");
  EXPECT_EQ(Out(), "\nReading file EMPTY.CFG..");
}

TEST_F(ScriptTest, TheCfgNameWinsOverTheBareName) {
  dir.Write("SETUP", "R_TYPE=HALL1\r\n");
  dir.Write("SETUP.CFG", "MODE=XG\r\n");
  EXPECT_EQ(FindScript(run, "SETUP"), "SETUP.CFG");
  // FindScript tries SETUP.CFG.CFG first here, finds none, and falls back to the name as given.
  EXPECT_EQ(FindScript(run, "SETUP.CFG"), "SETUP.CFG");
  std::filesystem::remove(dir / "SETUP.CFG");
  EXPECT_EQ(FindScript(run, "SETUP"), "SETUP");
}

TEST_F(ScriptTest, NamesAreMatchedIgnoringCaseAndShownAsOnDisk) {
  dir.Write("gm.cfg", "MODE=GM\r\n");
  dir.Write("Sub/Dir/Xg.Cfg", "MODE=XG\r\n");
  dir.Write("sub2/setup", "MODE=XG\r\n");
  EXPECT_EQ(FindScript(run, "GM"), "gm.cfg");
  // Folder names are matched ignoring case too, and the result is spelled as on disk.
  EXPECT_EQ(FindScript(run, "SUB/DIR/XG"), "Sub/Dir/Xg.Cfg");
  EXPECT_EQ(FindScript(run, "SUB2/SETUP"), "sub2/setup");
  EXPECT_EQ(FindScript(run, "NONE"), std::nullopt);
  ProcessItem(run, "gm");
  // 24 characters: 13 for "Reading file ", 6 for gm.cfg, the dot, the line end and "Sen".
  EXPECT_EQ(Out().substr(0, 24), "Reading file gm.cfg.\nSen");
}

// 'S' (53h) sorts before 's' (73h), so Setup.cfg comes first. The two files can stand side by side
// only where the file system tells case apart.
TEST_F(ScriptTest, FirstMatchInByteOrderWins) {
  dir.Write("Setup.cfg", "MODE=GS\r\n");
  dir.Write("setup.CFG", "MODE=GM\r\n");
  EXPECT_EQ(FindScript(run, "SETUP"), "Setup.cfg");
}

TEST_F(ScriptTest, AbsolutePathNamesAScript) {
  dir.Write("setup.cfg", "MODE=XG\r\n");
  const std::string path = dir / "setup.cfg";
  ProcessItem(run, path);
  EXPECT_EQ(mpu.DataBytes(), kXgOn);
  EXPECT_EQ(Out().substr(0, 13 + path.size() + 1), "Reading file " + path + ".");
}

TEST_F(ScriptTest, DirectoriesAndOtherNonFilesAreNoScripts) {
  std::filesystem::create_directory(dir / "B0");
  ProcessItem(run, "B0");
  // With only a folder of that name, B0 is read as raw data; once B0.CFG exists, the same item
  // runs the script.
  EXPECT_EQ(run.pending_data, "B0");
  dir.Write("B0.CFG", "MODE=XG\r\n");
  // Waiting data would go out ahead of the script's message and spoil the comparison below.
  run.pending_data.clear();
  ProcessItem(run, "B0");
  EXPECT_EQ(mpu.DataBytes(), kXgOn);
}

TEST_F(ScriptTest, ScriptNameThatNamesNoFileWarnsInsteadOfBecomingData) {
  run.quiet_mode = true;
  ProcessItem(run, "missing.cfg");
  ProcessItem(run, "/nowhere/setup");
  ProcessItem(run, "/ A/D input");  // a comment line of old scripts reads as a path
  // Each warning is followed by its item's dot, so a refused item still earns one in quiet mode.
  EXPECT_EQ(Out(),
            "WARNING: File not found: missing.cfg\n."
            "WARNING: File not found: /nowhere/setup\n."
            "WARNING: File not found: /A/Dinput\n.");  // as given, less its blanks
  EXPECT_TRUE(run.pending_data.empty());
}

// FindItemFile tries the current directory, then only the folder of the script being read. ROOM is
// therefore found in far/Examples/Sub/, which ScriptGuard made the script folder while HALL.CFG is
// open.
TEST_F(ScriptTest, NamesInAScriptAreThenLookedUpInItsOwnFolder) {
  const Bytes kGmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  dir.Write("far/Examples/SETUP.CFG", "xg\r\nsub/hall\r\n");
  dir.Write("far/Examples/xg.cfg", "MODE=XG\r\n");
  dir.Write("far/Examples/Sub/HALL.CFG", "ROOM\r\n");
  dir.Write("far/Examples/Sub/room", "R_TYPE=HALL1\r\n");  // beside HALL.CFG, not beside SETUP
  run.quiet_mode = true;
  ProcessItem(run, "far/examples/setup");
  EXPECT_EQ(mpu.DataBytes(), Join(kXgOn, kHall1));
  // The five dots after room are the announcement's own, then one each for its R_TYPE line, ROOM,
  // sub/hall and the item that named SETUP.
  EXPECT_EQ(Out(),
            "\nReading file far/Examples/SETUP.CFG."
            "\nReading file far/Examples/xg.cfg..."  // its line's dot, then the naming item's
            "\nReading file far/Examples/Sub/HALL.CFG."
            "\nReading file far/Examples/Sub/room.....");

  // The current directory keeps first place.
  dir.Write("XG.CFG", "MODE=GM\r\n");
  mpu.writes.clear();
  console.Clear();
  ProcessItem(run, "far/examples/setup");
  EXPECT_EQ(mpu.DataBytes(), Join(kGmOn, kHall1));
  // 60 characters: 37 for the SETUP.CFG line with its leading line end, and 23 for the XG.CFG line
  // with its three dots.
  EXPECT_EQ(Out().substr(0, 60), "\nReading file far/Examples/SETUP.CFG.\nReading file XG.CFG...");

  // On the command line there is no script folder.
  EXPECT_EQ(Send("ROOM"), Bytes{});
  // ScriptGuard gave back the empty script folder when SETUP ended, so the room file in
  // far/Examples/Sub is out of reach.
  EXPECT_EQ(console.err(), "WARNING: Unknown command or file: ROOM\n");
}

TEST_F(ScriptTest, SlashLinesInAScriptAreCommentsUnlessTheyNameAFile) {
  dir.Write("sub/xg.cfg", "MODE=XG\r\n");
  const std::string path = dir / "sub/xg.cfg";
  dir.Write("OLD.CFG", "/ A/D input\r\n/* setup */\r\n/Q\r\n" + path + "\r\n");
  run.quiet_mode = true;
  ProcessItem(run, "OLD");
  EXPECT_EQ(mpu.DataBytes(), kXgOn);
  // Four dots: the announcement's, the MODE line's, the path item's and OLD's. The three comment
  // lines earn none, though on the command line such an item warns.
  EXPECT_EQ(Out(), "\nReading file OLD.CFG.\nReading file " + path + "....");
  EXPECT_EQ(run.refusals, 0);
}

TEST_F(ScriptTest, CommandNamesWinOverScriptNames) {
  dir.Write("MODE.CFG", "R_TYPE=HALL1\r\n");
  // MODE.CFG can still be run, but only by its full name, as below.
  ProcessItem(run, "MODE=XG");
  EXPECT_EQ(mpu.DataBytes(), kXgOn);
  mpu.writes.clear();
  ProcessItem(run, "MODE.CFG=1=2");  // values after a script name are ignored
  EXPECT_EQ(mpu.DataBytes(), kHall1);
}

TEST_F(ScriptTest, LongLinesAreKeptWhole) {
  // The digits come last because a command after them would send them first, leaving nothing
  // waiting to measure.
  dir.Write("LONG.CFG", std::string(300, ' ') + "MODE=XG\r\n" + std::string(400, '7') + "\r\n");
  ProcessItem(run, "LONG");
  EXPECT_EQ(mpu.DataBytes(), kXgOn);
  // Waiting data is kept as hex digits, two a byte, so 400 characters stand for 200 bytes.
  EXPECT_EQ(run.pending_data.size(), 400u);
}

// Writes LEVEL1.CFG ... LEVELn.CFG, each naming the next; the last sets the reverb time.
void WriteChain(const testing::TempFolder& dir, int levels) {
  // With 3 levels, LEVEL1 names LEVEL2 and LEVEL2 names LEVEL3, which holds the only command.
  for (int level = 1; level < levels; ++level) {
    dir.Write("LEVEL" + std::to_string(level) + ".CFG",
              "LEVEL" + std::to_string(level + 1) + "\r\n");
  }
  dir.Write("LEVEL" + std::to_string(levels) + ".CFG", "R_TIME=40\r\n");
}

TEST_F(ScriptTest, ScriptsNestSixteenDeep) {
  // RunScriptFile checks the depth before counting the script it opens, so LEVEL16 is checked at
  // depth 15 and passes.
  WriteChain(dir, kMaxScriptDepth);
  ProcessItem(run, "LEVEL1");
  EXPECT_EQ(mpu.DataBytes().size(), 9u);
  // Every ScriptGuard has taken its level back; a count left over would shorten the nesting
  // allowed to later items.
  EXPECT_EQ(run.script_depth, 0);
}

TEST_F(ScriptTest, OneLevelMoreEndsTheRun) {
  WriteChain(dir, kMaxScriptDepth + 1);
  try {
    ProcessItem(run, "LEVEL1");
    // Reached only if ProcessItem returns; the expected stop jumps straight to the handler.
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 202);
    // LEVEL17 is checked at depth 16 and refused before it is announced or opened, so its R_TIME
    // line is not run.
    EXPECT_EQ(stop.report(), "Runtime error 202 at LEVEL17.CFG: script files nested too deeply.");
  }
  EXPECT_TRUE(mpu.writes.empty());
}

TEST_F(ScriptTest, ScriptThatNamesItselfEndsTheRun) {
  dir.Write("LOOP.CFG", "F7\r\nLOOP\r\n");
  try {
    ProcessItem(run, "LOOP");
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 202);
  }
  // Each level added its raw data before naming the next; none of it was sent.
  std::string expected;
  // Sixteen levels add F7 each, 32 digits in all. The stop skips the pauses.End() call in
  // RunScriptFile, so the data is still waiting.
  for (int level = 0; level < kMaxScriptDepth; ++level) expected += "F7";
  EXPECT_EQ(run.pending_data, expected);
  EXPECT_TRUE(mpu.writes.empty());
}

}  // namespace
}  // namespace kelvane
