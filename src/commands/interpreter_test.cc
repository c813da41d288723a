// Tests for the item interpreter: normalising, splitting, ignoring, raw data, dots.
#include "commands/interpreter.h"

#include <gtest/gtest.h>

#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using Bytes = std::vector<uint8_t>;

class InterpreterTest : public testing::RunFixture {};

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
      {"#SET REVERB", "#SETREVERB"},
      {"F0=7E", "F0"},                             // the part after "=" is cut off
      {"\tMODE=XG", "\tMODE"},                     // a tab keeps the name from matching
      {"=7F", ""},                                 // an empty name adds nothing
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

TEST_F(InterpreterTest, RawDataIsNeverCut) {
  const std::string item(200, '7');
  ProcessItem(run, item);
  ProcessItem(run, item);
  EXPECT_EQ(run.pending_data.size(), 400u);
}

TEST_F(InterpreterTest, EveryProcessedItemEarnsOneQuietDot) {
  run.quiet_mode = true;
  ProcessItem(run, "F0");
  ProcessItem(run, "=X");
  ProcessItem(run, "MODE=ZZ");
  ProcessItem(run, "R_TIME=40");
  EXPECT_EQ(Out(), "..WARNING: Unknown operating mode: ZZ\n..");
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
