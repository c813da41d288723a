// What the synthesizer answers: the identity reply, and the XG parameter changes and bulk
// dumps that answer Kelvane's requests. Plain logic over whole messages (F0 ... F7).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/frames.h"

namespace kelvane {

// The universal identity request, to every device.
inline constexpr std::array<uint8_t, 6> kIdentityRequest{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

// "Identity: manufacturer 43 (Yamaha), family 00 00, model 00 00, version 00 00 00 00" for an
// identity reply (F0 7E dd 06 02 mm ff ff nn nn vv vv vv vv F7, mm one byte or 00 and two
// more); none for any other message.
std::optional<std::string> DescribeIdentityReply(std::span<const uint8_t> message);

// An XG address: high, mid and low byte.
using XgAddress = frames::Address;

// F0 43 3n 4C ah am al F7, and F0 43 2n 4C ah am al F7.
std::vector<uint8_t> XgParameterRequest(uint8_t device, const XgAddress& address);
std::vector<uint8_t> XgDumpRequest(uint8_t device, const XgAddress& address);

// A parameter change from `device` at `address` (F0 43 1n 4C ah am al dd.. F7): its data.
std::optional<std::span<const uint8_t>> XgParameterChangeData(std::span<const uint8_t> message,
                                                              uint8_t device,
                                                              const XgAddress& address);

// A bulk dump from `device` of the block at `address` (F0 43 0n 4C bh bl ah am al dd.. cs F7).
bool IsXgBulkDump(std::span<const uint8_t> message, uint8_t device, const XgAddress& address);
// Whether a bulk dump's checksum makes bh, bl, the address, the data and itself sum to 0
// (mod 128), and its count matches its data.
bool XgBulkDumpIsWhole(std::span<const uint8_t> message);

}  // namespace kelvane
