// Tests for the reverb and chorus commands, through their tables.
#include "commands/effects.h"

#include <gtest/gtest.h>

#include <set>

#include "commands/interpreter.h"
#include "testing/expected_messages.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::Bytes;
using testing::HexBytes;

// Drives single items through the fixture and compares the bytes that Send returns, and the
// console text from Out, with the oracle or with literals written here. Out is compared with one
// item's text even inside loops, so these tests rely on text not carrying over from one Send to
// the next.
class EffectCommandTest : public testing::RunFixture {};

TEST_F(EffectCommandTest, EveryTypeNameInLowerCaseSendsWhatTheOracleSays) {
  // Counts the oracle items that pass the filter; without it, a loop that matched nothing would
  // still succeed.
  size_t types = 0;
  for (const testing::ExpectedMessage& expected : testing::kExpectedMessages) {
    const std::string item(expected.item);
    if (!item.starts_with("R_TYPE=") && !item.starts_with("C_TYPE=")) continue;
    SCOPED_TRACE(item);
    ++types;
    // Lower case works too: the interpreter upper-cases the item.
    std::string lower = item;
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Send(lower), HexBytes(expected.bytes));
    EXPECT_EQ(Out(),
              "Sending " + std::string(expected.description) + "..." + std::string(10, '.') + "\n");
  }
  // Both tables hold 12 names, so 24 items must have run; a type added to a table without an
  // oracle entry fails here.
  EXPECT_EQ(types, kReverbTypes.size() + kChorusTypes.size());
}

TEST_F(EffectCommandTest, TypeNumbersOfSomeNames) {
  EXPECT_EQ(Send("R_TYPE=HALL2"), HexBytes("F0 43 10 4C 02 01 00 01 01 F7"));
  EXPECT_EQ(Send("R_TYPE=BASEMENT"), HexBytes("F0 43 10 4C 02 01 00 13 00 F7"));
  EXPECT_EQ(Send("C_TYPE=CELESTE4"), HexBytes("F0 43 10 4C 02 01 20 42 08 F7"));
  EXPECT_EQ(Send("C_TYPE=OFF"), HexBytes("F0 43 10 4C 02 01 20 00 00 F7"));
  // A second value after the type name does not change the bytes: they are those of plain HALL1.
  EXPECT_EQ(Send("R_TYPE=HALL1=7F"), HexBytes("F0 43 10 4C 02 01 00 01 00 F7"));
}

TEST_F(EffectCommandTest, UnknownTypesWarnAndSendNothing) {
  const struct {
    const char* item;
    const char* line;
  } cases[] = {
      // The closest name of the command's own, first in the table on a tie (HALL1, HALL2).
      {"R_TYPE=HALL3", "WARNING: Unknown reverb type: HALL3 (did you mean HALL1?)\n"},
      {"R_TYPE=PLAET", "WARNING: Unknown reverb type: PLAET (did you mean PLATE?)\n"},
      {"R_TYPE=CHORUS1", "WARNING: Unknown reverb type: CHORUS1\n"},  // another command's
      {"R_TYPE", "WARNING: Unknown reverb type: 00\n"},
      {"C_TYPE=CHORUS5", "WARNING: Unknown chorus type: CHORUS5 (did you mean CHORUS1?)\n"},
      {"C_TYPE=FLANGR2", "WARNING: Unknown chorus type: FLANGR2 (did you mean FLANGER2?)\n"},
      {"C_TYPE=X", "WARNING: Unknown chorus type: 0X\n"},
      {"C_TYPE=OF", "WARNING: Unknown chorus type: OF (did you mean OFF?)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Raw data left waiting must survive a rejected item, so it is set afresh for each case and
    // compared afterwards.
    run.pending_data = "F7";
    EXPECT_TRUE(Send(c.item).empty());
    EXPECT_EQ(Out(), c.line);
    EXPECT_EQ(run.pending_data, "F7");
  }
}

TEST_F(EffectCommandTest, WarningInQuietModeContinuesTheLineOfDots) {
  // Calls ProcessItem directly so that the output of all three items is compared as one text. The
  // rejected item still gets its dot, after its warning: one dot before the warning, two after the
  // line break.
  run.quiet_mode = true;
  ProcessItem(run, "R_TIME=40");
  ProcessItem(run, "R_TYPE=HALL3");
  ProcessItem(run, "R_TIME=40");
  EXPECT_EQ(Out(), ".WARNING: Unknown reverb type: HALL3 (did you mean HALL1?)\n..");
}

TEST_F(EffectCommandTest, ParameterAddressesAndDescriptions) {
  const struct {
    const char* item;
    const char* data;
    const char* description;
  } cases[] = {
      {"R_TIME=40", "F0 43 10 4C 02 01 02 40 F7", "REVERB TIME=40"},
      {"R_TIME=4", "F0 43 10 4C 02 01 02 04 F7", "REVERB TIME=04"},
      {"R_TIME", "F0 43 10 4C 02 01 02 00 F7", "REVERB TIME=00"},
      {"R_HEIGHT=40", "F0 43 10 4C 02 01 08 40 F7", "REVERB ROOM HEIGHT=40"},
      {"R_FEEDBACK=7F", "F0 43 10 4C 02 01 14 7F F7", "REVERB FEEDBACK=7F"},
      {"C_LFOPHASE=40", "F0 43 10 4C 02 01 33 40 F7", "FLANGER LFO PHASE=40"},
      {"C_INPUTMODE=1", "F0 43 10 4C 02 01 34 01 F7", "CHORUS INPUT MODE=01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(Send(c.item), HexBytes(c.data));
    // Cuts the text at the ellipsis, so the dots after it are not checked. The value is announced
    // as two digits: 4 becomes 04, and a missing one 00.
    EXPECT_EQ(Out().substr(0, Out().find("...")), std::string("Sending ") + c.description);
  }
}

TEST_F(EffectCommandTest, ParameterValuesFollowTheValueRule) {
  for (const char* value : {"100", "80", "ZZ", "7", "4041"}) {
    SCOPED_TRACE(value);
    // Only 7 may send: 80 is above 7F, ZZ is not hexadecimal, and 100 and 4041 are too long.
    // Wrapping "7" in std::string makes this compare text rather than pointers.
    EXPECT_EQ(Send(std::string("R_TIME=") + value).empty(), value != std::string("7"));
  }
  Send("R_TIME=100");
  EXPECT_EQ(Out(), "WARNING: Invalid value for R_TIME: 100 (00 to 7F, hexadecimal)\n");
}

}  // namespace
}  // namespace kelvane
