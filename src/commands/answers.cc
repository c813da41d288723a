// Reading the synthesizer's answers.
#include "commands/answers.h"

#include <algorithm>
#include <string_view>

#include "common/hex.h"

namespace kelvane {
namespace {

// The second byte of the XG messages built and matched here, right after F0; kXgModel is the
// fourth. A message with another value in either place is not taken for an XG one.
constexpr uint8_t kYamaha = 0x43;
constexpr uint8_t kXgModel = 0x4C;
// The command fills the high nibble of the third byte and the device number the low one, so these
// four values keep their low nibble 0: a parameter request (30) to device 5 carries 35.
constexpr uint8_t kBulkDump = 0x00;
constexpr uint8_t kParameterChange = 0x10;
constexpr uint8_t kDumpRequest = 0x20;
constexpr uint8_t kParameterRequest = 0x30;

struct Manufacturer {
  // Because of the padding, the array alone cannot tell a one-byte ID from a longer one that ends
  // in zeros; `size` says how many bytes count.
  std::array<uint8_t, 3> id;  // one byte: the rest 0
  size_t size;
  std::string_view name;
};

// A few well-known IDs; the others are shown by number.
constexpr std::array kManufacturers{
    Manufacturer{{0x01}, 1, "Sequential"},
    Manufacturer{{0x04}, 1, "Moog"},
    Manufacturer{{0x07}, 1, "Kurzweil"},
    Manufacturer{{0x0F}, 1, "Ensoniq"},
    Manufacturer{{0x10}, 1, "Oberheim"},
    Manufacturer{{0x18}, 1, "E-mu"},
    Manufacturer{{0x40}, 1, "Kawai"},
    Manufacturer{{0x41}, 1, "Roland"},
    Manufacturer{{0x42}, 1, "Korg"},
    Manufacturer{{0x43}, 1, "Yamaha"},
    Manufacturer{{0x44}, 1, "Casio"},
    Manufacturer{{0x47}, 1, "Akai"},
    Manufacturer{{0x00, 0x00, 0x0E}, 3, "Alesis"},
};

// Masking keeps a device number above 0F from changing the command nibble. The cast is needed
// because | yields an int, which a braced list of bytes refuses to narrow.
std::vector<uint8_t> XgRequest(uint8_t command, uint8_t device, const XgAddress& address) {
  return {0xF0,       kYamaha,    static_cast<uint8_t>(command | (device & 0x0F)),
          kXgModel,   address[0], address[1],
          address[2], 0xF7};
}

// F0 43 cn 4C with the command nibble and device given.
bool IsXgMessage(std::span<const uint8_t> message, uint8_t command, uint8_t device) {
  // The size is tested first because it guards the reads that follow: four header bytes and F7
  // make 5. Callers that go on to read an address ask for more bytes themselves.
  return message.size() >= 5 && message[0] == 0xF0 && message[1] == kYamaha &&
         message[2] == (command | (device & 0x0F)) && message[3] == kXgModel &&
         message.back() == 0xF7;
}

// The manufacturer's name for a SysEx ID (one byte, or three beginning with 00), or none.
std::optional<std::string_view> ManufacturerName(std::span<const uint8_t> id) {
  for (const Manufacturer& row : kManufacturers) {
    // Comparing sizes first keeps std::equal from reading past the three bytes of row.id when `id`
    // is longer.
    if (row.size == id.size() && std::equal(id.begin(), id.end(), row.id.begin())) {
      return row.name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DescribeIdentityReply(std::span<const uint8_t> message) {
  // The device number in message[2] is not compared, so a reply from any device is accepted.
  if (message.size() < 6 || message[0] != 0xF0 || message[1] != 0x7E || message[3] != 0x06 ||
      message[4] != 0x02 || message.back() != 0xF7) {
    return std::nullopt;
  }
  // The ID length decides the only two sizes accepted next: 15 bytes with a one-byte ID, 17 with a
  // three-byte one.
  const size_t id_size = message[5] == 0x00 ? 3 : 1;
  // ID, family (2), model (2), version (4), F7.
  if (message.size() != 5 + id_size + 2 + 2 + 4 + 1) return std::nullopt;
  const std::span<const uint8_t> id = message.subspan(5, id_size);
  const std::span<const uint8_t> rest = message.subspan(5 + id_size);
  std::string text = "Identity: manufacturer " + FormatHexBytes(id);
  if (std::optional<std::string_view> name = ManufacturerName(id)) {
    text += " (" + std::string(*name) + ")";
  }
  text += ", family " + FormatHexBytes(rest.subspan(0, 2)) + ", model " +
          FormatHexBytes(rest.subspan(2, 2)) + ", version " + FormatHexBytes(rest.subspan(4, 4));
  return text;
}

std::vector<uint8_t> XgParameterRequest(uint8_t device, const XgAddress& address) {
  return XgRequest(kParameterRequest, device, address);
}

std::vector<uint8_t> XgDumpRequest(uint8_t device, const XgAddress& address) {
  return XgRequest(kDumpRequest, device, address);
}

std::optional<std::span<const uint8_t>> XgParameterChangeData(std::span<const uint8_t> message,
                                                              uint8_t device,
                                                              const XgAddress& address) {
  // F0 43 1n 4C ah am al, at least one data byte, F7.
  if (!IsXgMessage(message, kParameterChange, device) || message.size() < 9 ||
      !std::equal(address.begin(), address.end(), message.begin() + 4)) {
    return std::nullopt;
  }
  // Leaves out the seven bytes up to the address and the closing F7, so a message of 10 bytes
  // yields 2. The span points into the caller's bytes and must not outlive them.
  return message.subspan(7, message.size() - 8);
}

bool IsXgBulkDump(std::span<const uint8_t> message, uint8_t device, const XgAddress& address) {
  // F0 43 0n 4C bh bl ah am al cs F7 at the least.
  return IsXgMessage(message, kBulkDump, device) && message.size() >= 11 &&
         std::equal(address.begin(), address.end(), message.begin() + 6);
}

bool XgBulkDumpIsWhole(std::span<const uint8_t> message) {
  if (message.size() < 11) return false;
  // Both count bytes carry seven bits, so bh counts in units of 128: 01 02 means 130 data bytes.
  const size_t count = message[4] * 128u + message[5];
  if (message.size() != 4 + 2 + 3 + count + 2) return false;
  unsigned sum = 0;
  // bh through cs.
  for (size_t i = 4; i + 1 < message.size(); ++i) sum += message[i];
  return sum % 128 == 0;
}

}  // namespace kelvane
