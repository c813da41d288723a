// Hex text and bytes for the tests.
#include "testing/hex_bytes.h"

#include "common/hex.h"

namespace kelvane::testing {

// Converts between hex text, byte vectors and byte strings, with the vector as the middle form:
// HexByteString goes through HexBytes, and the HexText that takes a string copies it through
// BytesOf for the other one. HexBytes holds the first digit of a pair in `high`, where -1 means
// that none is waiting.
Bytes HexBytes(std::string_view hex) {
  Bytes bytes;
  int high = -1;
  for (char c : hex) {
    const int digit = HexDigitValue(c);
    // `high` is left alone here, so other characters may split a pair; a last digit without a
    // partner gives no byte.
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

std::string HexByteString(std::string_view hex) { return ByteString(HexBytes(hex)); }

std::string ByteString(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

std::string ByteString(std::span<const uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

Bytes BytesOf(std::string_view bytes) { return Bytes(bytes.begin(), bytes.end()); }

std::string HexText(std::span<const uint8_t> bytes, std::string_view between) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : bytes) {
    // Empty only before the first byte, so `between` neither leads nor trails.
    if (!text.empty()) text += between;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string HexText(std::string_view bytes, std::string_view between) {
  return HexText(BytesOf(bytes), between);
}

}  // namespace kelvane::testing
