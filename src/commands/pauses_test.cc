// Tests for the pause commands: their values, where they hold (two levels of scripts), and
// the raw data given before them, on the recording clock.
#include "commands/pauses.h"

#include <gtest/gtest.h>

#include "commands/interpreter.h"
#include "mpu/sender.h"
#include "testing/files.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

class PauseCommandTest : public testing::RunFixture {
 protected:
  // The pause after each byte written so far: the time to the next write (milliseconds).
  std::vector<uint64_t> Gaps() const {
    std::vector<uint64_t> gaps;
    for (size_t i = 1; i < mpu.writes.size(); ++i) {
      gaps.push_back(mpu.writes[i].time_ms - mpu.writes[i - 1].time_ms);
    }
    return gaps;
  }
  testing::TempFolder dir{testing::TempFolder::kAsWorkingDirectory};
};

TEST_F(PauseCommandTest, ValuesAreHexWholeMillisecondsUpToEachLimit) {
  const struct {
    const char* item;
    Pauses pauses;  // after the item, from the defaults
    const char* warning;
  } cases[] = {
      // From a chunk pause of 5 ms, the other pauses as by default.
      {"BYTE_PAUSE=3E8", {.byte_us = 1'000'000, .chunk_pause_ms = 5}, ""},
      {"BYTE_PAUSE=0", {.byte_us = 0, .chunk_pause_ms = 5}, ""},
      {"BYTE_PAUSE=3E9",
       {.chunk_pause_ms = 5},
       "WARNING: Invalid value for BYTE_PAUSE: 3E9 (0 to 3E8, hexadecimal)\n"},
      {"MESSAGE_PAUSE=2710", {.message_ms = 10000, .chunk_pause_ms = 5}, ""},
      {"MESSAGE_PAUSE=2711",
       {.chunk_pause_ms = 5},
       "WARNING: Invalid value for MESSAGE_PAUSE: 2711 (0 to 2710, hexadecimal)\n"},
      {"CHUNK=80", {.chunk_bytes = 128, .chunk_pause_ms = 5}, ""},
      {"CHUNK=FFFF", {.chunk_bytes = 0xFFFF, .chunk_pause_ms = 5}, ""},
      {"CHUNK=10000",
       {.chunk_pause_ms = 5},
       "WARNING: Invalid value for CHUNK: 10000 (0 to FFFF, hexadecimal)\n"},
      {"CHUNK_PAUSE=A", {.chunk_pause_ms = 10}, ""},
      {"CHUNK_PAUSE=3E9",
       {.chunk_pause_ms = 5},
       "WARNING: Invalid value for CHUNK_PAUSE: 3E9 (0 to 3E8, hexadecimal)\n"},
      // No value is never 0: the pause stays as it was.
      {"CHUNK_PAUSE",
       {.chunk_pause_ms = 5},
       "WARNING: CHUNK_PAUSE needs a value: CHUNK_PAUSE=value (0 to 3E8)\n"},
      {"BYTE_PAUSE=",
       {.chunk_pause_ms = 5},
       "WARNING: BYTE_PAUSE needs a value: BYTE_PAUSE=value (0 to 3E8)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    run.pauses = Pauses{.chunk_pause_ms = 5};
    const Pauses expected = c.pauses;
    console.Clear();
    ProcessItem(run, c.item);
    EXPECT_EQ(run.pauses, expected);
    EXPECT_EQ(console.err(), c.warning);
  }
}

// Each holds to the end of its script and in the scripts it names; the command line's to the
// end of the run. Every byte of the messages below is one raw data line of its own script.
TEST_F(PauseCommandTest, EachHoldsToTheEndOfItsScriptThroughTwoLevels) {
  dir.Write("OUTER.CFG", "BYTE_PAUSE=5\r\n01\r\nMODE=GM\r\nINNER\r\n02\r\nMODE=GM\r\n");
  dir.Write("INNER.CFG", "BYTE_PAUSE=0\r\nMESSAGE_PAUSE=7\r\n03\r\nMODE=GM\r\n");
  ProcessItem(run, "BYTE_PAUSE=2");
  ProcessItem(run, "OUTER");
  ProcessItem(run, "04");
  SendMessage(run, "", "");
  EXPECT_EQ(run.pauses, (Pauses{.byte_us = 2000}));
  // Each gap is the pause after the byte before it; MODE=GM is 6 bytes, then 500 ms.
  const std::vector<uint64_t> outer = {5, 5, 5, 5, 5, 5, 505};  // 01 and GM at 5 ms a byte
  const std::vector<uint64_t> inner = {7, 0, 0, 0, 0, 0, 507};  // 03 and GM, 7 ms a message
  std::vector<uint64_t> expected = outer;  // OUTER, then INNER, then OUTER's pauses again
  expected.insert(expected.end(), inner.begin(), inner.end());
  expected.insert(expected.end(), outer.begin(), outer.end());  // then 04
  EXPECT_EQ(Gaps(), expected);
  EXPECT_EQ(mpu.DataBytes().size(), 4u + 3 * 6u);
}

TEST_F(PauseCommandTest, RawDataGivenBeforeAPauseLeavesUnderThePausesItWasGivenUnder) {
  dir.Write("FAST.CFG", "F0 7E 7F 09 01 F7\r\nBYTE_PAUSE=0\r\n");
  ProcessItem(run, "FAST");
  ProcessItem(run, "F0 7E 7F 09 01 F7");  // after the script: its pause is gone again
  SendMessage(run, "", "");
  EXPECT_EQ(Gaps(), (std::vector<uint64_t>{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));

  // Raw data a script leaves waiting goes at its end, under its pauses.
  mpu.writes.clear();
  dir.Write("LEFT.CFG", "BYTE_PAUSE=1\r\nC0 05\r\n");
  ProcessItem(run, "LEFT");
  ProcessItem(run, "C0 06");
  SendMessage(run, "", "");
  EXPECT_EQ(Gaps(), (std::vector<uint64_t>{1, 1, 10}));
}

TEST_F(PauseCommandTest, VerboseModeShowsThePausesWhenTheyChange) {
  run.verbose_mode = true;
  dir.Write("SLOW.CFG", "CHUNK=80\r\nCHUNK_PAUSE=14\r\nCHUNK_PAUSE=14\r\n");
  ProcessItem(run, "SLOW");
  EXPECT_EQ(Out(),
            "Reading file SLOW.CFG.\n"
            "Pauses: 10 ms after each byte (0 ms after every 128 bytes of a message), 0 ms after "
            "each message.\n"
            "Pauses: 10 ms after each byte (20 ms after every 128 bytes of a message), 0 ms after "
            "each message.\n"
            "Pauses: 10 ms after each byte, 0 ms after each message.\n");
}

}  // namespace
}  // namespace kelvane
