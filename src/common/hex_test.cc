// Tests for the hex helpers.
#include "common/hex.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

TEST(ParseHexValue, ReadsUpperCaseDigitsAndSkipsTheRest) {
  EXPECT_EQ(ParseHexValue("330"), 0x330);
  EXPECT_EQ(ParseHexValue("/P=3,3x0"), 0x330);
  EXPECT_EQ(ParseHexValue("33a"), 0x33);  // lower case is not a digit
  EXPECT_EQ(ParseHexValue("FFFF"), 0xFFFF);
  EXPECT_EQ(ParseHexValue("0Z"), 0);
}

TEST(ParseHexValue, NothingWithoutDigitOrBeyondSixteenBits) {
  EXPECT_EQ(ParseHexValue(""), std::nullopt);
  EXPECT_EQ(ParseHexValue("ZZ"), std::nullopt);
  EXPECT_EQ(ParseHexValue("10000"), std::nullopt);
  EXPECT_EQ(ParseHexValue("0000FFFF"), 0xFFFF);  // leading zeros do not overflow
}

TEST(FormatHex, UpperCaseWithAtLeastTwoDigits) {
  EXPECT_EQ(FormatHex(0), "00");
  EXPECT_EQ(FormatHex(0x9), "09");
  EXPECT_EQ(FormatHex(0xAB), "AB");
  EXPECT_EQ(FormatHex(0x330), "330");
  EXPECT_EQ(FormatHex(0xFFFF), "FFFF");
}

TEST(IsMidiDataValue, AcceptsWholeDataBytesOnly) {
  const struct {
    const char* value;
    bool valid;
  } cases[] = {
      {"00", true},      {"7F", true},  {"40H", true},  {"4041", true},
      {"0Z", false},     {"80", false}, {"100", false}, {"ZZ", false},
      {"407F80", false}, {"4", false},  {"4 0", true},  {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IsMidiDataValue(c.value), c.valid);
  }
}

}  // namespace
}  // namespace kelvane
