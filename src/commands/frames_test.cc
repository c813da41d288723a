// Tests for the XG and GS frames: the checksum, each message built, and each read back.
#include "commands/frames.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/hex_bytes.h"

namespace kelvane::frames {
namespace {

using testing::HexBytes;

// Checks the frame functions against messages written out in hex, so that an error shared by a
// builder and its reader can't cancel itself out. The checksum comes first, then the builders,
// then bulk dumps with deliberate damage, then the readers and the device functions. The tests
// share no state and can run in any order.
TEST(Checksum, MakesTheSumAMultipleOf128AndIsNever80) {
  const struct {
    std::vector<uint8_t> bytes;
    uint8_t checksum;
  } cases[] = {
      {{0x40, 0x01, 0x3F, 0x00}, 0x00},        // sum 80: 00, not 80
      {{0x40, 0x01, 0x3E, 0x00}, 0x01},        // sum 7F
      {{0x40, 0x00, 0x7F, 0x00}, 0x41},        // GS reset
      {{0x40, 0x01, 0x30, 0x04}, 0x0B},        // reverb macro Hall 2
      {{}, 0x00},                              //
      {{0x7F, 0x7F, 0x7F, 0x7F, 0x7F}, 0x05},  // sum 27B
  };
  // In the last case five times 7F is 27B, which leaves 7B modulo 80, and 80 - 7B is 05.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Checksum(c.bytes), c.checksum);
  }
}

TEST(Frames, EachMessageCarriesTheDeviceTheAddressAndTheData) {
  const std::vector<uint8_t> data = HexBytes("0F");
  EXPECT_EQ(XgParameterChange(0xF, AddressOf(0x080904), data),
            HexBytes("F0 43 1F 4C 08 09 04 0F F7"));
  EXPECT_EQ(XgRequest(XgCommand::kParameterRequest, 0, AddressOf(0x020100)),
            HexBytes("F0 43 30 4C 02 01 00 F7"));
  // Device 1F is out of range on purpose: only its low nibble F may reach the byte, giving 2F and
  // not 3F.
  EXPECT_EQ(XgRequest(XgCommand::kDumpRequest, 0x1F, AddressOf(0x080000)),
            HexBytes("F0 43 2F 4C 08 00 00 F7"));
  // Part 2 to drum map 1; part 1 scale tuning all 0 in one message (twelve bytes).
  EXPECT_EQ(GsDataSet(0, AddressOf(0x401215), HexBytes("01")),
            HexBytes("F0 41 10 42 12 40 12 15 01 18 F7"));
  // The address sums to 91 and the twelve 40s to 300, together 391; modulo 80 that leaves 11, so
  // the checksum is 6F.
  EXPECT_EQ(GsDataSet(3, AddressOf(0x401140), std::vector<uint8_t>(12, 0x40)),
            HexBytes("F0 41 13 42 12 40 11 40 40 40 40 40 40 40 40 40 40 40 40 40 6F F7"));
}

TEST(Frames, ABulkDumpCountsItsDataInTwoSevenBitBytesAndSumsThemAll) {
  // Drum setup 1, note 24, sixteen bytes, as written out by hand from its values.
  const std::vector<uint8_t> drum = HexBytes("40 40 7F 00 40 20 20 7F 00 00 01 40 40 40 40 40");
  const std::vector<uint8_t> dump = XgBulkDump(0, AddressOf(0x302400), drum);
  // Count, address and data sum to 3A3, which leaves 23 modulo 80, and 80 - 23 is 5D.
  EXPECT_EQ(dump, HexBytes("F0 43 00 4C 00 10 30 24 00 40 40 7F 00 40 20 20 7F 00 00 01 40 40 40 "
                           "40 40 5D F7"));
  EXPECT_TRUE(XgBulkDumpIsWhole(dump));
  // 200 bytes: count 01 48, and the high count byte is in the sum.
  const std::vector<uint8_t> long_dump =
      XgBulkDump(0, AddressOf(0x080000), std::vector<uint8_t>(200, 1));
  EXPECT_EQ(long_dump[4], 0x01);
  EXPECT_EQ(long_dump[5], 0x48);
  EXPECT_EQ(long_dump[long_dump.size() - 2], 0x67);  // 01 + 48 + 08 + 200 x 01 = 119 (mod 80: 19)
  EXPECT_TRUE(XgBulkDumpIsWhole(long_dump));
  std::vector<uint8_t> miscounted = long_dump;
  // The count now reads 00 48, or 72, which calls for 83 bytes where the dump has 211, so the
  // length test rejects it.
  miscounted[4] = 0x00;
  EXPECT_FALSE(XgBulkDumpIsWhole(miscounted));
  std::vector<uint8_t> damaged = dump;
  // Changes the second data byte from 40 to 41. Length and count still match, so only the checksum
  // can catch this.
  damaged[10] ^= 1;
  EXPECT_FALSE(XgBulkDumpIsWhole(damaged));
  const std::optional<XgMessage> read = ReadXg(dump);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->command, static_cast<uint8_t>(XgCommand::kBulkDump));
  EXPECT_EQ(read->count, 16u);
  EXPECT_EQ(read->address, AddressOf(0x302400));
  // Copied into a vector because std::span has no equality operator.
  EXPECT_EQ(std::vector<uint8_t>(read->data.begin(), read->data.end()), drum);
}

TEST(Frames, ReadingGivesBackWhatWasBuilt) {
  // Kept in a named vector because `change->data` points into it; a temporary would be gone before
  // the checks below.
  const std::vector<uint8_t> xg = HexBytes("F0 43 15 4C 02 01 40 05 00 F7");
  const std::optional<XgMessage> change = ReadXgParameterChange(xg);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->device, 5);
  EXPECT_EQ(change->address, AddressOf(0x020140));
  EXPECT_EQ(std::vector<uint8_t>(change->data.begin(), change->data.end()), HexBytes("05 00"));
  // No data, another command, another model: no parameter change.
  EXPECT_FALSE(ReadXgParameterChange(HexBytes("F0 43 10 4C 02 01 40 F7")));
  EXPECT_FALSE(ReadXgParameterChange(HexBytes("F0 43 30 4C 02 01 40 F7")));
  EXPECT_FALSE(ReadXgParameterChange(HexBytes("F0 43 10 49 01 00 00 01 F7")));

  // `gs_bytes` has to stay alive for the same reason.
  const std::vector<uint8_t> gs_bytes = HexBytes("F0 41 1A 42 12 40 1A 16 34 5C F7");
  const std::optional<GsMessage> gs = ReadGsDataSet(gs_bytes);
  ASSERT_TRUE(gs);
  EXPECT_EQ(gs->device_id, 0x1A);
  EXPECT_EQ(gs->address, AddressOf(0x401A16));
  EXPECT_EQ(std::vector<uint8_t>(gs->data.begin(), gs->data.end()), HexBytes("34"));
  EXPECT_TRUE(gs->checksum_right);
  // One more than the right checksum 5C. The message is still read, and only the flag reports the
  // mismatch.
  EXPECT_FALSE(ReadGsDataSet(HexBytes("F0 41 10 42 12 40 1A 16 34 5D F7"))->checksum_right);
  // Fails on the fifth byte, 11 where a data set has 12.
  EXPECT_FALSE(ReadGsDataSet(HexBytes("F0 41 10 42 11 40 1A 16 34 5C F7")));  // a request
}

TEST(Frames, TheDeviceOfXgAndGsMessagesOnly) {
  const struct {
    const char* hex;
    std::optional<uint8_t> device;
  } cases[] = {
      {"F0 43 1C 4C 00 00 7E 00 F7", 0xC},
      {"F0 43 0C 4C 00 01 08 00 00 77 00 F7", 0xC},
      {"F0 43 3C 4C 02 01 00 F7", 0xC},
      {"F0 43 4C 4C 00 F7", std::nullopt},
      {"F0 43 10 49 01 00 00 01 F7", std::nullopt},
      {"F0 41 17 42 12 40 00 7F 00 41 F7", 7},
      {"F0 41 00 42 12 40 00 7F 00 41 F7", std::nullopt},
      {"F0 7E 7F 09 01 F7", std::nullopt},
  };
  // The cases cover XG commands 0, 1 and 3, which give a device, and command 4, which gives none.
  // Model 49 and a GS ID of 00 give none either.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(DeviceOf(HexBytes(c.hex)), c.device);
  }
  // Only the device digit changes; the checksum 41 stays, since the sum starts at the address.
  EXPECT_EQ(TextForDevice("F0 41 10 42 12 40 00 7F 00 41 F7", 0xB),
            "F0 41 1B 42 12 40 00 7F 00 41 F7");
  // Text with neither prefix comes back as it was, although a device was given.
  EXPECT_EQ(TextForDevice("F0 7E 7F 09 01 F7", 0xB), "F0 7E 7F 09 01 F7");
}

}  // namespace
}  // namespace kelvane::frames
