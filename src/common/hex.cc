// Hex helpers.
#include "common/hex.h"

namespace kelvane {
// Turns text into numbers or bytes and back, one character at a time. HexDigitValue decides what
// counts as a digit, and the parsers pass over whatever it answers with -1. ParseHexValue adds
// digits up into one number, while PairHexDigits feeds them through a HexPairer to get bytes;
// ParseDataByte narrows that result to a single MIDI data byte.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint16_t> ParseHexValue(std::string_view text) {
  uint32_t value = 0;
  bool any_digit = false;
  for (char c : text) {
    int digit = HexDigitValue(c);
    if (digit < 0) continue;
    any_digit = true;
    value = value * 16 + static_cast<uint32_t>(digit);
    // Checked after each digit, so value stays below 0x100000 and cannot wrap around in 32 bits,
    // however long the text is.
    if (value > 0xFFFF) return std::nullopt;
  }
  if (!any_digit) return std::nullopt;
  return static_cast<uint16_t>(value);
}

size_t CountHexDigits(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += HexDigitValue(c) >= 0 ? 1 : 0;
  return count;
}

bool IsAllHexDigits(std::string_view text) {
  return !text.empty() && CountHexDigits(text) == text.size();
}

std::string FormatHex(uint16_t value) {
  std::string text;
  do {
    // Digits come out lowest first, so each goes in front. The loop tests at its end so that 0
    // still yields a digit.
    text.insert(text.begin(), kHexDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

std::string FormatHexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += FormatHex(byte);
  }
  return text;
}

std::string FormatHexBytes(std::string_view bytes) {
  return FormatHexBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<uint8_t> ParseDataByte(std::string_view value) {
  const HexPairs pairs = PairHexDigits(value);
  // 7F7F fails by its two bytes, 100 by the lone 0 left after 10, and 80 by its range.
  if (pairs.bytes.size() != 1 || pairs.lone_digit || pairs.bytes[0] > 0x7F) return std::nullopt;
  return pairs.bytes[0];
}

std::optional<uint8_t> HexPairer::Add(char c) {
  const int digit = HexDigitValue(c);
  if (digit < 0) return std::nullopt;
  if (high_ < 0) {
    high_ = digit;
    return std::nullopt;
  }
  const auto byte = static_cast<uint8_t>(high_ * 16 + digit);
  // Back to -1, so that the next digit starts a new byte.
  high_ = -1;
  return byte;
}

std::optional<char> HexPairer::lone_digit() const {
  if (high_ < 0) return std::nullopt;
  return kHexDigits[high_];
}

HexPairs PairHexDigits(std::string_view text) {
  HexPairs pairs;
  HexPairer pairer;
  for (char c : text) {
    if (std::optional<uint8_t> byte = pairer.Add(c)) pairs.bytes.push_back(*byte);
  }
  pairs.lone_digit = pairer.lone_digit();
  return pairs;
}

}  // namespace kelvane
