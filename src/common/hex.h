// Hex digits as the command language reads them: "0123456789ABCDEF", upper case only;
// every other character is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The digits by value: kHexDigits[0xA] is 'A'.
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The digit's value, or -1 for a character that is not one of "0123456789ABCDEF".
int HexDigitValue(char c);

// The value of text's hex digits, or nothing when it holds no digit or the value does not fit
// in 16 bits.
std::optional<uint16_t> ParseHexValue(std::string_view text);

// How many hex digits text holds.
size_t CountHexDigits(std::string_view text);

// True when every character of text is a hex digit (and there is at least one).
bool IsAllHexDigits(std::string_view text);

// Upper-case hex digits without leading zeros, at least two: 0 -> "00", 0x330 -> "330".
std::string FormatHex(uint16_t value);

// Each byte as two hex digits, one space between: {0xF0, 0x43} -> "F0 43".
std::string FormatHexBytes(std::span<const uint8_t> bytes);
std::string FormatHexBytes(std::string_view bytes);

// The rule for a value put into a MIDI message: its hex digits are exactly two and make a
// data byte of 00 to 7F; other characters are skipped. Nothing when the rule fails.
std::optional<uint8_t> ParseDataByte(std::string_view value);

// Pairs hex digits one character at a time, high digit first, skipping every other
// character: for text too long to turn into bytes all at once.
class HexPairer {
 public:
  // The byte that `c` completes, if it does.
  std::optional<uint8_t> Add(char c);
  // A high digit still waiting for its partner.
  std::optional<char> lone_digit() const;

 private:
  int high_ = -1;
};

// The bytes that hex message text spells: consecutive digits pair up, high digit first,
// across every other character. A last high digit without its partner is `lone_digit`.
struct HexPairs {
  std::vector<uint8_t> bytes;
  std::optional<char> lone_digit;
};
HexPairs PairHexDigits(std::string_view text);

}  // namespace kelvane
