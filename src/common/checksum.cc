// Checksums of the Roland and XG layouts.
#include "common/checksum.h"

namespace kelvane {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kRoland = 0x41;
constexpr uint8_t kYamaha = 0x43;
constexpr uint8_t kXgModel = 0x4C;
constexpr uint8_t kRolandRequest = 0x11;  // RQ1
constexpr uint8_t kRolandSet = 0x12;      // DT1

// Shortest whole messages with something to sum: F0 41 dev model cmd x cs F7, and
// F0 43 0n 4C bh bl ah am al cs F7.
constexpr uint64_t kShortestRoland = 8;
constexpr uint64_t kShortestXgDump = 11;

uint8_t ChecksumOfSum(uint32_t sum) { return static_cast<uint8_t>((128 - sum % 128) % 128); }

}  // namespace

uint8_t SevenBitChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  return ChecksumOfSum(sum);
}

std::optional<ChecksumCheck> ChecksumFollower::Put(uint8_t byte) {
  if (byte == kSysExStart) {
    length_ = 1;
    header_[0] = byte;
    sum_from_count_ = sum_from_address_ = 0;
    return std::nullopt;
  }
  if (length_ == 0) return std::nullopt;
  if (byte >= 0x80) {
    const uint64_t length = length_ + 1;
    length_ = 0;  // any status byte ends the message; only F7 ends it whole
    if (byte != kSysExEnd || length > kLongestCheckedMessage) return std::nullopt;
    const uint8_t* h = header_;
    if (h[1] == kRoland && h[3] != 0x00 && (h[4] == kRolandSet || h[4] == kRolandRequest) &&
        length >= kShortestRoland) {
      return ChecksumCheck{last_, ChecksumOfSum(sum_from_address_ - last_)};
    }
    if (h[1] == kYamaha && h[2] <= 0x0F && h[3] == kXgModel && length >= kShortestXgDump) {
      return ChecksumCheck{last_, ChecksumOfSum(sum_from_count_ - last_)};
    }
    return std::nullopt;
  }
  if (length_ < kHeaderBytes) header_[length_] = byte;
  if (length_ >= 4) sum_from_count_ += byte;
  if (length_ >= 5) sum_from_address_ += byte;
  last_ = byte;
  ++length_;
  return std::nullopt;
}

std::optional<ChecksumCheck> CheckChecksum(std::span<const uint8_t> message) {
  ChecksumFollower follower;
  std::optional<ChecksumCheck> check;
  for (size_t i = 0; i < message.size(); ++i) {
    check = follower.Put(message[i]);
    if (check && i + 1 != message.size()) return std::nullopt;  // more than one message
  }
  return check;
}

}  // namespace kelvane
