// The checksums Kelvane checks before it sends a message given to it: Roland's data set and
// data request (DT1, RQ1) with a one-byte model ID, and the XG bulk dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvane {

// A longer message is sent unchecked (bytes): raw data that long leaves as it comes.
inline constexpr uint64_t kLongestCheckedMessage = 1 << 20;

// The checksum that makes `bytes` and itself sum to a multiple of 128: (128 - sum % 128) % 128.
uint8_t SevenBitChecksum(std::span<const uint8_t> bytes);

// What a message's checksum byte holds, and what it should hold.
struct ChecksumCheck {
  uint8_t found;
  uint8_t expected;
  bool right() const { return found == expected; }
  bool operator==(const ChecksumCheck&) const = default;
};

// Follows a byte stream and tells, at the F7 of each whole system exclusive message (F0, data
// bytes 00 to 7F, F7) of a layout with a checksum, whether that checksum is right; holds no
// message, only its first bytes and sums. The layouts:
//   F0 41 dev model 11|12 ... cs F7, model not 00 (a one-byte model ID): the sum of the bytes
//     after the command byte up to the checksum;
//   F0 43 0n 4C bh bl ah am al ... cs F7 (an XG bulk dump): the sum of count, address, data.
// Other makers, other Yamaha models and other layouts carry no checksum here.
class ChecksumFollower {
 public:
  // After the byte: the check of the message that it ends, if any.
  std::optional<ChecksumCheck> Put(uint8_t byte);
  // Bytes of the message in progress (from its F0); 0 outside one.
  uint64_t length() const { return length_; }

 private:
  static constexpr size_t kHeaderBytes = 5;  // up to Roland's command byte, XG's first count
  uint8_t header_[kHeaderBytes] = {};
  uint64_t length_ = 0;
  uint32_t sum_from_count_ = 0;    // from byte 4 on (XG), the last data byte included
  uint32_t sum_from_address_ = 0;  // from byte 5 on (Roland)
  uint8_t last_ = 0;               // the last data byte: the checksum at F7
};

// The check of one whole message (F0 ... F7), as the follower gives it; nothing for a message
// of another layout, or one longer than kLongestCheckedMessage.
std::optional<ChecksumCheck> CheckChecksum(std::span<const uint8_t> message);

}  // namespace kelvane
