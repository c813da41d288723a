// The XG and GS message frames, built and read in one place: XG's parameter change, requests
// and bulk dump (F0 43 cn 4C ...), GS's data set (F0 41 1n 42 12 ... cs F7), and the
// checksum both use. Plain logic over whole messages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::frames {

inline constexpr uint8_t kYamaha = 0x43;
inline constexpr uint8_t kXgModel = 0x4C;
inline constexpr uint8_t kRoland = 0x41;
inline constexpr uint8_t kGsModel = 0x42;
inline constexpr uint8_t kGsDataSet = 0x12;  // DT1

// The high nibble of XG's byte after the manufacturer; the low nibble is the device number.
enum class XgCommand : uint8_t {
  kBulkDump = 0x00,
  kParameterChange = 0x10,
  kDumpRequest = 0x20,
  kParameterRequest = 0x30,
};

// An address of three bytes, high first.
using Address = std::array<uint8_t, 3>;
constexpr Address AddressOf(uint32_t address) {
  return {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address)};
}

// (128 - sum % 128) % 128: the byte that makes the sum of `bytes` and itself a multiple of
// 128 (never 80). GS sums the address and data, an XG bulk dump its count, address and data.
uint8_t Checksum(std::span<const uint8_t> bytes);

// F0 43 1n 4C ah am al data F7.
std::vector<uint8_t> XgParameterChange(uint8_t device, const Address& address,
                                       std::span<const uint8_t> data);
// F0 43 3n 4C ah am al F7 (parameter request), F0 43 2n 4C ah am al F7 (dump request).
std::vector<uint8_t> XgRequest(XgCommand command, uint8_t device, const Address& address);
// F0 43 0n 4C bh bl ah am al data cs F7: bh bl the count of data bytes, 7 bits each.
std::vector<uint8_t> XgBulkDump(uint8_t device, const Address& address,
                                std::span<const uint8_t> data);
// F0 41 1n 42 12 a1 a2 a3 data cs F7, the checksum over the address and data.
std::vector<uint8_t> GsDataSet(uint8_t device, const Address& address,
                               std::span<const uint8_t> data);

// Any XG message (F0 43 cn mm ... F7, at least four bytes), as far as it goes: the address
// when there are eight bytes or more; the data of a parameter change (after the address, at
// least one byte) or of a bulk dump (after the address, before the checksum).
struct XgMessage {
  uint8_t command = 0;  // the high nibble, as XgCommand's values; 40 and more: another command
  uint8_t device = 0;
  uint8_t model = 0;
  std::optional<Address> address;
  std::span<const uint8_t> data;
  uint32_t count = 0;  // a bulk dump's bh bl
};
std::optional<XgMessage> ReadXg(std::span<const uint8_t> message);

// An XG parameter change of model 4C for any device, with at least one data byte.
std::optional<XgMessage> ReadXgParameterChange(std::span<const uint8_t> message);

// Whether a bulk dump's count matches its data and its checksum makes bh, bl, the address,
// the data and itself sum to 0 (mod 128).
bool XgBulkDumpIsWhole(std::span<const uint8_t> message);

// A GS data set (F0 41 dd 42 12 a1 a2 a3, at least one data byte, cs F7).
struct GsMessage {
  uint8_t device_id = 0;  // 10 + the device number
  Address address{};
  std::span<const uint8_t> data;
  bool checksum_right = false;
};
std::optional<GsMessage> ReadGsDataSet(std::span<const uint8_t> message);

// The device number an XG (commands 0 to 3, model 4C) or GS (ID 10 to 1F, model 42) message
// is for, or none for any other message.
std::optional<uint8_t> DeviceOf(std::span<const uint8_t> message);

// The same message as hex text ("F0 43 10 4C ...") with the device number put into the byte
// after the manufacturer of an XG (F0 43 1n) or GS (F0 41 1n) message; other text unchanged.
std::string TextForDevice(std::string_view text, uint8_t device);

// The bytes of a message held as a string.
inline std::span<const uint8_t> BytesOf(std::string_view message) {
  return {reinterpret_cast<const uint8_t*>(message.data()), message.size()};
}

}  // namespace kelvane::frames
