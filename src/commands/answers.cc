// Reading the synthesizer's answers.
#include "commands/answers.h"

#include <algorithm>
#include <string_view>

#include "commands/frames.h"
#include "common/hex.h"

namespace kelvane {
namespace {

// Recognises the messages a synthesizer sends back and builds the XG requests that ask for them.
// Identity replies are checked byte by byte here and put into words with the help of the
// manufacturer table, while XG messages are taken apart by the frames functions and then compared
// with the device and address asked for. Nothing is remembered between calls, so matching an
// answer to its request is up to the caller.
struct Manufacturer {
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

// The manufacturer's name for a SysEx ID (one byte, or three beginning with 00), or none.
std::optional<std::string_view> ManufacturerName(std::span<const uint8_t> id) {
  for (const Manufacturer& row : kManufacturers) {
    // The size is compared first, so the zeros that pad a one-byte row never take part in a match.
    if (row.size == id.size() && std::equal(id.begin(), id.end(), row.id.begin())) {
      return row.name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DescribeIdentityReply(std::span<const uint8_t> message) {
  // Six bytes are the least that lets message[5] be read below. Byte 2, the device number, is left
  // unchecked, so a reply from any device is described.
  if (message.size() < 6 || message[0] != 0xF0 || message[1] != 0x7E || message[3] != 0x06 ||
      message[4] != 0x02 || message.back() != 0xF7) {
    return std::nullopt;
  }
  // A first ID byte of 00 means a three-byte ID. A whole reply is then 5+3+2+2+4+1 = 17 bytes,
  // otherwise 15; the exact length keeps every subspan below inside the message.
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
  return frames::XgRequest(frames::XgCommand::kParameterRequest, device, address);
}

std::vector<uint8_t> XgDumpRequest(uint8_t device, const XgAddress& address) {
  return frames::XgRequest(frames::XgCommand::kDumpRequest, device, address);
}

std::optional<std::span<const uint8_t>> XgParameterChangeData(std::span<const uint8_t> message,
                                                              uint8_t device,
                                                              const XgAddress& address) {
  const std::optional<frames::XgMessage> change = frames::ReadXgParameterChange(message);
  // Only the low four bits of `device` count: 0x12 matches a message from device 2.
  if (!change || change->device != (device & 0x0F) || *change->address != address) {
    return std::nullopt;
  }
  // A span owns no bytes, so keep the message alive while using the result.
  return change->data;
}

bool IsXgBulkDump(std::span<const uint8_t> message, uint8_t device, const XgAddress& address) {
  // F0 43 0n 4C bh bl ah am al cs F7 at the least.
  const std::optional<frames::XgMessage> dump = frames::ReadXg(message);
  // Eleven bytes is a dump with no data at all. The checksum is not looked at here: a damaged dump
  // can still match, and XgBulkDumpIsWhole has to be asked separately.
  return dump && message.size() >= 11 && dump->model == frames::kXgModel &&
         dump->command == static_cast<uint8_t>(frames::XgCommand::kBulkDump) &&
         dump->device == (device & 0x0F) && dump->address == address;
}

bool XgBulkDumpIsWhole(std::span<const uint8_t> message) {
  return frames::XgBulkDumpIsWhole(message);
}

}  // namespace kelvane
