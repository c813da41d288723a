// Tests for the GS checksum.
#include "commands/parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvane {
namespace {

TEST(GsChecksum, MakesTheSumAMultipleOf128AndIsNever80) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(GsChecksum(c.bytes), c.checksum);
  }
}

}  // namespace
}  // namespace kelvane
