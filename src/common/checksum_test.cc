// Tests for the checksums checked before sending: each layout with one right and one wrong
// message, and the messages that carry no checksum here. Expected checksums are worked out
// by hand from the bytes shown.
#include "common/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/hex_bytes.h"

namespace kelvane {
namespace {

using testing::HexBytes;

struct Case {
  const char* message;
  std::optional<ChecksumCheck> check;  // nothing: no checksum checked
};

TEST(CheckChecksum, EachLayoutRightAndWrongAndTheMessagesItLeavesAlone) {
  const Case cases[] = {
      // GS DT1 (model 42): 40+00+7F+00 = BF, 80-3F = 41.
      {"F0 41 10 42 12 40 00 7F 00 41 F7", ChecksumCheck{0x41, 0x41}},
      {"F0 41 10 42 12 40 00 7F 00 40 F7", ChecksumCheck{0x40, 0x41}},
      // 40+01+30+04 = 75: 0B.
      {"F0 41 10 42 12 40 01 30 04 00 F7", ChecksumCheck{0x00, 0x0B}},
      // GS RQ1: 40+01+30+00+00+01 = 72: 0E.
      {"F0 41 10 42 11 40 01 30 00 00 01 0E F7", ChecksumCheck{0x0E, 0x0E}},
      {"F0 41 10 42 11 40 01 30 00 00 01 0D F7", ChecksumCheck{0x0D, 0x0E}},
      // Another one-byte model (16): 20+00+00+41+42 = A3: 5D.
      {"F0 41 10 16 12 20 00 00 41 42 5D F7", ChecksumCheck{0x5D, 0x5D}},
      // A sum that is a multiple of 128 (40+40): 00, never 80.
      {"F0 41 10 42 12 40 40 00 F7", ChecksumCheck{0x00, 0x00}},
      // XG bulk dump: 00+01+00+00+7E+00 = 7F: 01.
      {"F0 43 00 4C 00 01 00 00 7E 00 01 F7", ChecksumCheck{0x01, 0x01}},
      {"F0 43 05 4C 00 01 00 00 7E 00 7F F7", ChecksumCheck{0x7F, 0x01}},
      // A multi-byte Roland model ID (00 ...), another Roland command (RQ1 is 11, DT1 12).
      {"F0 41 10 00 00 2B 12 40 00 7F 00 00 F7", std::nullopt},
      {"F0 41 10 42 13 40 00 7F 00 00 F7", std::nullopt},
      // Nothing between the command and the checksum.
      {"F0 41 10 42 12 00 F7", std::nullopt},
      // XG parameter change, bulk dump request, another Yamaha model (a DX7 voice dump).
      {"F0 43 10 4C 02 01 00 01 00 F7", std::nullopt},
      {"F0 43 20 4C 08 00 00 F7", std::nullopt},
      {"F0 43 00 09 20 00 01 02 03 7F F7", std::nullopt},
      // Other makers, a dump too short to hold count and address, no SysEx at all.
      {"F0 7E 7F 09 01 F7", std::nullopt},
      {"F0 43 00 4C 00 01 00 00 F7", std::nullopt},
      {"C0 05", std::nullopt},
      // Cut by a status byte, or two messages.
      {"F0 41 10 42 12 40 00 7F 00 41 90 F7", std::nullopt},
      {"F0 41 10 42 12 40 00 7F 00 41 F7 F0 41 10 42 12 40 00 7F 00 41 F7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::vector<uint8_t> bytes = HexBytes(c.message);
    EXPECT_EQ(CheckChecksum(bytes), c.check);
  }
}

TEST(CheckChecksum, AMessageLongerThanTheLimitIsNotChecked) {
  // F0 43 00 4C, count, address 00 00 00, data 00 ..., checksum 7F (wrong unless the sum fits).
  std::vector<uint8_t> dump = HexBytes("F0 43 00 4C 00 00 00 00 00");
  dump.resize(kLongestCheckedMessage - 2, 0x00);
  dump.push_back(0x7F);
  dump.push_back(0xF7);
  EXPECT_EQ(CheckChecksum(dump), (ChecksumCheck{0x7F, 0x00})) << "at the limit: checked";
  dump.insert(dump.begin() + 9, 0x00);
  EXPECT_EQ(CheckChecksum(dump), std::nullopt) << "one byte more";
}

TEST(ChecksumFollower, ChecksEachWholeMessageOfAStreamAsItEnds) {
  ChecksumFollower follower;
  std::vector<std::string> seen;
  for (uint8_t byte : HexBytes("90 3C 40 F0 41 10 42 12 40 00 7F 00 41 F7 F8 "
                               "F0 41 10 42 12 40 00 F0 41 10 42 12 40 01 30 04 00 F7 3C 00")) {
    if (std::optional<ChecksumCheck> check = follower.Put(byte)) {
      seen.push_back(std::to_string(check->found) + "/" + std::to_string(check->expected));
    }
  }
  // The message cut by a new F0 is not checked; the one after it is.
  EXPECT_EQ(seen, (std::vector<std::string>{"65/65", "0/11"}));
  EXPECT_EQ(follower.length(), 0u);
}

TEST(SevenBitChecksum, MakesTheSumAMultipleOf128) {
  EXPECT_EQ(SevenBitChecksum(HexBytes("40 00 7F 00")), 0x41);
  EXPECT_EQ(SevenBitChecksum(HexBytes("40 40")), 0x00);
  EXPECT_EQ(SevenBitChecksum(HexBytes("")), 0x00);
  EXPECT_EQ(SevenBitChecksum(HexBytes("7F 7F 7F")), 0x03);  // 17D: 7D, 80-7D = 03
}

}  // namespace
}  // namespace kelvane
