// The XG and GS message frames.
#include "commands/frames.h"

#include <initializer_list>

#include "common/checksum.h"
#include "common/hex.h"

namespace kelvane::frames {
namespace {

// Builds XG and GS system exclusive messages and takes them apart again. The builders differ in
// their head bytes and in where the checksum starts, and pass both to Framed, which appends the
// parts in sending order. ReadXg and ReadGsDataSet check length and head before they index, then
// return data as a view into the caller's bytes, which must outlive the result. A checksum is
// verified by summing the bytes together with it, which gives 0 when they agree.
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kEnd = 0xF7;

// The mask keeps a large device number out of the command nibble: 1F becomes F.
uint8_t DeviceNibble(uint8_t device) { return device & 0x0F; }

// The size test comes first so that the indexing after it stays in range; `shortest` must be at
// least 2.
bool IsSysEx(std::span<const uint8_t> message, uint8_t manufacturer, size_t shortest) {
  return message.size() >= shortest && message[0] == kSysEx && message[1] == manufacturer &&
         message.back() == kEnd;
}

uint8_t CommandByte(XgCommand command, uint8_t device) {
  return static_cast<uint8_t>(static_cast<uint8_t>(command) | DeviceNibble(device));
}

// `head`, the address, the data, the checksum of the bytes from `checksummed_from` on (if
// any), and F7.
std::vector<uint8_t> Framed(std::initializer_list<uint8_t> head, const Address& address,
                            std::span<const uint8_t> data, std::optional<size_t> checksummed_from) {
  std::vector<uint8_t> message;
  message.reserve(head.size() + address.size() + data.size() + 2);
  for (uint8_t byte : head) message.push_back(byte);
  for (uint8_t byte : address) message.push_back(byte);
  for (uint8_t byte : data) message.push_back(byte);
  if (checksummed_from) {
    // The offset counts from F0, so it depends on the length of `head`. This has to run before F7
    // is added, or F7 would be summed too.
    message.push_back(Checksum(std::span<const uint8_t>(message).subspan(*checksummed_from)));
  }
  message.push_back(kEnd);
  return message;
}

// Does no bounds check: the caller makes sure that `at` + 2 is inside the message.
Address AddressAt(std::span<const uint8_t> message, size_t at) {
  return {message[at], message[at + 1], message[at + 2]};
}

}  // namespace

uint8_t Checksum(std::span<const uint8_t> bytes) { return SevenBitChecksum(bytes); }

std::vector<uint8_t> XgParameterChange(uint8_t device, const Address& address,
                                       std::span<const uint8_t> data) {
  return Framed({kSysEx, kYamaha, CommandByte(XgCommand::kParameterChange, device), kXgModel},
                address, data, std::nullopt);
}

std::vector<uint8_t> XgRequest(XgCommand command, uint8_t device, const Address& address) {
  return Framed({kSysEx, kYamaha, CommandByte(command, device), kXgModel}, address, {},
                std::nullopt);
}

std::vector<uint8_t> XgBulkDump(uint8_t device, const Address& address,
                                std::span<const uint8_t> data) {
  // Two 7-bit bytes hold counts up to 16383; 200 data bytes give 01 48. The sum starts at index 4,
  // the high count byte.
  return Framed(
      {kSysEx, kYamaha, CommandByte(XgCommand::kBulkDump, device), kXgModel,
       static_cast<uint8_t>((data.size() >> 7) & 0x7F), static_cast<uint8_t>(data.size() & 0x7F)},
      address, data, 4);
}

std::vector<uint8_t> GsDataSet(uint8_t device, const Address& address,
                               std::span<const uint8_t> data) {
  return Framed(
      {kSysEx, kRoland, static_cast<uint8_t>(0x10 | DeviceNibble(device)), kGsModel, kGsDataSet},
      address, data, 5);
}

std::optional<XgMessage> ReadXg(std::span<const uint8_t> message) {
  if (!IsSysEx(message, kYamaha, 4)) return std::nullopt;
  XgMessage read;
  read.command = message[2] & 0xF0;
  read.device = message[2] & 0x0F;
  read.model = message[3];
  // Another model's layout is not known here, so only the command, device and model are filled in.
  if (read.model != kXgModel) return read;
  const bool bulk = read.command == static_cast<uint8_t>(XgCommand::kBulkDump);
  const size_t address_at = bulk ? 6 : 4;
  // Three address bytes and F7 must follow, so 8 bytes in all, or 10 for a bulk dump.
  if (message.size() < address_at + 4) return read;
  read.address = AddressAt(message, address_at);
  const size_t data_at = address_at + 3;
  const size_t trailer = bulk ? 2 : 1;  // the checksum and F7, or F7
  if (bulk) read.count = message[4] * 128u + message[5];
  // A 10-byte bulk dump has an address but no room for a checksum. Without this test the length
  // below would wrap around.
  if (message.size() >= data_at + trailer) {
    read.data = message.subspan(data_at, message.size() - data_at - trailer);
  }
  return read;
}

std::optional<XgMessage> ReadXgParameterChange(std::span<const uint8_t> message) {
  std::optional<XgMessage> read = ReadXg(message);
  if (!read || read->model != kXgModel ||
      read->command != static_cast<uint8_t>(XgCommand::kParameterChange) || !read->address ||
      read->data.empty()) {
    return std::nullopt;
  }
  return read;
}

bool XgBulkDumpIsWhole(std::span<const uint8_t> message) {
  // F0 43 0n 4C bh bl ah am al cs F7 at the least.
  if (message.size() < 11) return false;
  const size_t count = message[4] * 128u + message[5];
  // Head, count, address, data, then checksum and F7: 16 data bytes make 27. A wrong count fails
  // here, before the sum is taken.
  if (message.size() != 4 + 2 + 3 + count + 2) return false;
  // bh through cs.
  return Checksum(message.subspan(4, message.size() - 5)) == 0;
}

std::optional<GsMessage> ReadGsDataSet(std::span<const uint8_t> message) {
  if (!IsSysEx(message, kRoland, 11) || message[3] != kGsModel || message[4] != kGsDataSet) {
    return std::nullopt;
  }
  GsMessage read;
  read.device_id = message[2];
  read.address = AddressAt(message, 5);
  read.data = message.subspan(8, message.size() - 10);
  // Leaves out the five head bytes and F7. 40 1A 16 34 with checksum 5C sums to 100 hex, a
  // multiple of 128, so it is right. A wrong checksum only clears the flag; the message is still
  // returned.
  read.checksum_right = Checksum(message.subspan(5, message.size() - 6)) == 0;
  return read;
}

std::optional<uint8_t> DeviceOf(std::span<const uint8_t> message) {
  if (message.size() < 4 || message[0] != kSysEx) return std::nullopt;
  const uint8_t id = message[2];
  // IDs below 40 are the four XgCommand values with any device; 4C would be command 4.
  const bool xg = message[1] == kYamaha && message[3] == kXgModel && id < 0x40;
  const bool gs = message[1] == kRoland && message[3] == kGsModel && (id & 0xF0) == 0x10;
  if (!xg && !gs) return std::nullopt;
  return id & 0x0F;
}

std::string TextForDevice(std::string_view text, uint8_t device) {
  std::string sent(text);
  if (sent.starts_with("F0 43 10 ") || sent.starts_with("F0 41 10 ")) {
    // Index 7 is the low digit of the third byte. A GS checksum stays valid because it starts
    // after that byte.
    sent[7] = kHexDigits[DeviceNibble(device)];
  }
  return sent;
}

}  // namespace kelvane::frames
