// Tests for the item interpreter: normalising, splitting, ignoring, raw data, dots.
#include "commands/interpreter.h"

#include <gtest/gtest.h>

#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using Bytes = std::vector<uint8_t>;

class InterpreterTest : public testing::RunFixture {};

TEST(ParseItem, NormalisesSplitsOrIgnores) {
  const std::optional<CommandCall> call = ParseItem("bank_msb = 9 = 7f=1 // drums");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "BANK_MSB");
  EXPECT_EQ(call->value1, "09");  // zero-filled
  EXPECT_EQ(call->value2, "7F=1");
  EXPECT_EQ(ParseItem("R_TIME")->value1, "00");
  for (const char* ignored : {"", "  // note", "-Q", "/Q", "/ comment"}) {
    EXPECT_EQ(ParseItem(ignored), std::nullopt) << ignored;
  }
  // A path is no switch: in a script, whether it names a file decides.
  EXPECT_EQ(ParseItem("/ A/D input")->name, "/A/DINPUT");
}

TEST_F(InterpreterTest, CommentsCaseAndBlanksNormaliseAnItem) {
  ProcessItem(run, "mode = xg // choose XG");
  EXPECT_EQ(Out(), "Sending XG SYSTEM ON" + std::string(3 + 9, '.') + "\n");
  EXPECT_EQ(mpu.DataBytes(), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}));
}

TEST_F(InterpreterTest, SlashesJoinedByBlankRemovalAreNoComment) {
  ProcessItem(run, "mode=xg / / note");
  EXPECT_EQ(Out(), "WARNING: Unknown operating mode: XG//NOTE\n");
}

TEST_F(InterpreterTest, IgnoredItemsPrintNothingNotEvenAQuietDot) {
  run.quiet_mode = true;
  for (const char* item : {"", "   ", "// only a comment", "-5", "/Q", " / P=220", "//NOTE"}) {
    SCOPED_TRACE(item);
    ProcessItem(run, item);
  }
  EXPECT_EQ(Out(), "");
  EXPECT_TRUE(run.pending_data.empty());
}

TEST_F(InterpreterTest, RawDataIsCollectedWithoutSeparators) {
  const struct {
    const char* item;
    const char* pending;
  } cases[] = {
      {"f0 7e 7f 09 01 f7", "F07E7F0901F7"},
      {"f0,7e", "F0,7E"},
      {"F0H", "F0H"},    // an "H" right after a hex digit
      {"330h", "330H"},  //
      {"F0=7E", "F0"},   // the part after "=" is cut off
      {"FADE", "FADE"},  // hex letters only: cannot be told from data
      {"=7F", ""},       // an empty name adds nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    run.pending_data.clear();
    ProcessItem(run, c.item);
    EXPECT_EQ(run.pending_data, c.pending);
  }
  EXPECT_EQ(Out(), "");
  EXPECT_TRUE(mpu.writes.empty());
}

TEST_F(InterpreterTest, ItemsThatReadAsNoMidiDataAreRefused) {
  const struct {
    const char* item;
    const char* warning;
  } cases[] = {
      {"#SET REVERB", "Unknown command or file: #SETREVERB"},
      {"XYZ", "Unknown command or file: XYZ"},
      {"0X7F", "Unknown command or file: 0X7F"},
      {"hall", "Unknown command or file: hall"},  // named as given
      {"My Setup // a comment", "Unknown command or file: MySetup"},
      {"FADES", "Unknown command or file: FADES"},
      {"H0", "Unknown command or file: H0"},  // an "H" must follow a digit
      {"\tMODE=XG", "Unknown command or file: ^IMODE (did you mean MODE?)"},
      {"\x1B]0;OWNED\x07\x1B[2J", "Unknown command or file: ^[]0;OWNED^G^[[2J"},
      {"RTYPE=HALL1", "Unknown command or file: RTYPE (did you mean R_TYPE?)"},
      {"XGMASTERVOL=7F", "Unknown command or file: XGMASTERVOL (did you mean XG_MASTERVOL?)"},
      {"r_tiem=40", "Unknown command or file: r_tiem (did you mean R_TIME?)"},
  };
  run.pending_data = "F7";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_TRUE(Send(c.item).empty());
    EXPECT_EQ(console.err(), "WARNING: " + std::string(c.warning) + "\n");
    EXPECT_EQ(run.pending_data, "F7");  // adds nothing, and what waits stays waiting
  }
  EXPECT_EQ(run.refusals, static_cast<int>(std::size(cases)));
}

TEST_F(InterpreterTest, RawDataIsNeverCut) {
  const std::string item(200, '7');
  ProcessItem(run, item);
  ProcessItem(run, item);
  EXPECT_EQ(run.pending_data.size(), 400u);
}

TEST_F(InterpreterTest, RawDataPastItsLimitLeavesAtOnceInOrder) {
  run.quiet_mode = true;
  const std::string line(64 * 1024, '7');  // 32 KiB of 0x77 a line
  const size_t lines = kPendingDataLimit / line.size();
  for (size_t i = 0; i + 1 < lines; ++i) ProcessItem(run, line);
  EXPECT_TRUE(mpu.DataBytes().empty());  // below the limit it waits
  ProcessItem(run, line);
  EXPECT_TRUE(run.pending_data.empty());
  EXPECT_EQ(mpu.DataBytes(), Bytes(kPendingDataLimit / 2, 0x77));
  ProcessItem(run, "F0");
  ProcessItem(run, "XG_RESET");  // what waits goes first, as always
  const Bytes sent = mpu.DataBytes();
  ASSERT_EQ(sent.size(), kPendingDataLimit / 2 + 1 + 9);
  EXPECT_EQ(sent[kPendingDataLimit / 2], 0xF0);
  EXPECT_EQ(sent[kPendingDataLimit / 2 + 1], 0xF0);  // XG_RESET's own F0
}

TEST_F(InterpreterTest, EveryProcessedItemEarnsOneQuietDot) {
  run.quiet_mode = true;
  ProcessItem(run, "F0");
  ProcessItem(run, "=X");
  ProcessItem(run, "MODE=ZZ");
  ProcessItem(run, "R_TIME=40");
  ProcessItem(run, "XYZ");
  EXPECT_EQ(Out(),
            "..WARNING: Unknown operating mode: ZZ\n..WARNING: Unknown command or file: XYZ\n.");
}

TEST_F(InterpreterTest, ValuesAreSplitAtTheFirstTwoEqualsSignsAndZeroFilled) {
  // BANK_MSB shows both values in its description.
  const struct {
    const char* item;
    const char* description;
  } cases[] = {
      {"BANK_MSB=3=7F", "C=3 BANK_MSB=7F"},
      {"BANK_MSB=3=7F=", "C=3 BANK_MSB=7F="},  // further "=" stay in Value2
      {"BANK_MSB=3=5", "C=3 BANK_MSB=05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    console.Clear();
    ProcessItem(run, c.item);
    EXPECT_EQ(Out().substr(0, Out().find("...")), std::string("Sending ") + c.description);
  }
}

}  // namespace
}  // namespace kelvane
