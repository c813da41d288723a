// The bytes that hex message text spells, for comparing what was sent with a table.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/hex.h"

namespace kelvane::testing {

using Bytes = std::vector<uint8_t>;

// Pairs the upper-case hex digits of `text`, skipping everything else.
inline Bytes HexBytes(std::string_view text) {
  Bytes bytes;
  int high = -1;
  for (char c : text) {
    const int digit = HexDigitValue(c);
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

}  // namespace kelvane::testing
