// Hex helpers.
#include "common/hex.h"

namespace kelvane {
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
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

bool IsMidiDataValue(std::string_view value) {
  size_t digits = 0;
  for (char c : value) {
    int digit = HexDigitValue(c);
    if (digit < 0) continue;
    // A high nibble of 8 or more makes a status byte, not data.
    if (digits % 2 == 0 && digit > 7) return false;
    ++digits;
  }
  return digits >= 2 && digits % 2 == 0;
}

}  // namespace kelvane
