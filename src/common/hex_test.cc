// Tests for the hex helpers.
#include "common/hex.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

// Checks the hex helpers with literal inputs and results, mainly at their limits: no digit, a
// digit too many, the largest value that fits and characters to be skipped. Results are compared
// as optionals, so a refusal (nullopt) stays distinct from a parsed zero.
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
  // The running value stays 0 through the leading zeros, so the limit applies to the value and not
  // to the number of digits.
  EXPECT_EQ(ParseHexValue("0000FFFF"), 0xFFFF);  // leading zeros do not overflow
}

TEST(FormatHex, UpperCaseWithAtLeastTwoDigits) {
  EXPECT_EQ(FormatHex(0), "00");
  EXPECT_EQ(FormatHex(0x9), "09");
  EXPECT_EQ(FormatHex(0xAB), "AB");
  EXPECT_EQ(FormatHex(0x330), "330");
  EXPECT_EQ(FormatHex(0xFFFF), "FFFF");
}

TEST(FormatHexBytes, TwoDigitsABytePutApartBySpaces) {
  EXPECT_EQ(FormatHexBytes(std::string_view()), "");
  EXPECT_EQ(FormatHexBytes(std::string_view("\x05", 1)), "05");
  // The length is given because the text holds a zero byte, where a plain C string would end.
  EXPECT_EQ(FormatHexBytes(std::string_view("\xF0\x43\x00\xF7", 4)), "F0 43 00 F7");
  const std::vector<uint8_t> bytes{0x7E, 0x80, 0xFF};
  EXPECT_EQ(FormatHexBytes(bytes), "7E 80 FF");
}

// 0Z leaves a digit without a partner, and 007B00 makes three bytes, so both are refused although
// each digit is valid.
TEST(ParseDataByte, TakesExactlyOneByteOfZeroToSeventyF) {
  const struct {
    const char* value;
    std::optional<uint8_t> byte;
  } cases[] = {
      {"00", 0x00},
      {"7F", 0x7F},
      {"40H", 0x40},
      {"4 0", 0x40},
      {"4041", std::nullopt},
      {"7F7F", std::nullopt},
      {"007B00", std::nullopt},
      {"0Z", std::nullopt},
      {"80", std::nullopt},
      {"100", std::nullopt},
      {"ZZ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseDataByte(c.value), c.byte);
  }
}

TEST(PairHexDigits, PairsAcrossOtherCharactersAndKeepsTheLoneDigit) {
  HexPairs pairs = PairHexDigits("F,0 7e 7F 9");
  // The lower-case e is skipped, so 7 pairs with the next 7 and the F after it with the 9.
  EXPECT_EQ(pairs.bytes, (std::vector<uint8_t>{0xF0, 0x77, 0xF9}));
  EXPECT_EQ(pairs.lone_digit, std::nullopt);
  pairs = PairHexDigits("F0 7");
  EXPECT_EQ(pairs.bytes, std::vector<uint8_t>{0xF0});
  EXPECT_EQ(pairs.lone_digit, '7');
  EXPECT_TRUE(PairHexDigits("xyz").bytes.empty());
}

}  // namespace
}  // namespace kelvane
