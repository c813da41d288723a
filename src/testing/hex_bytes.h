// Bytes from hex text and hex text from bytes, for comparing what was sent with what a test
// expects: as a vector (the simulated interface's record) or as a string (files, captures).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::testing {

using Bytes = std::vector<uint8_t>;

// Pairs the upper-case hex digits of `hex`, skipping everything else: "F0 7E" is F0, 7E.
Bytes HexBytes(std::string_view hex);
// The same bytes as a string.
std::string HexByteString(std::string_view hex);

// The bytes of `values` (each 0 to FF) as a string.
std::string ByteString(std::initializer_list<int> values);
std::string ByteString(std::span<const uint8_t> bytes);
Bytes BytesOf(std::string_view bytes);

// Upper-case hex, two digits a byte, `between` between bytes: "F0 7E".
std::string HexText(std::string_view bytes, std::string_view between = " ");
std::string HexText(std::span<const uint8_t> bytes, std::string_view between = " ");

}  // namespace kelvane::testing
