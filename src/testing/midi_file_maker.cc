// Standard MIDI Files made by hand.
#include "testing/midi_file_maker.h"

#include "testing/hex_bytes.h"

namespace kelvane::testing {

// Takes seven bits a byte, lowest group first, and puts each higher group in front with its top
// bit set: 200 gives 81 48, and 0 still gives one byte, 00.
std::string Quantity(uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

// Keeps the low `size` bytes and silently drops higher ones: 500 in 2 bytes is 01 F4. `size` must
// be at most 4, as shifting 32 bits or more is undefined.
std::string BigEndian(uint32_t value, int size) {
  std::string bytes;
  for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

std::string MakeMidiFile(const std::vector<TrackEvents>& tracks, uint16_t division, int format) {
  if (format < 0) format = tracks.size() > 1 ? 1 : 0;
  std::string file = "MThd" + BigEndian(6, 4) + BigEndian(static_cast<uint32_t>(format), 2) +
                     BigEndian(static_cast<uint32_t>(tracks.size()), 2) + BigEndian(division, 2);
  for (const TrackEvents& track : tracks) {
    std::string data;
    for (const auto& [delta, hex] : track) data += Quantity(delta) + HexByteString(hex);
    data += Quantity(0) + HexByteString("FF 2F 00");
    // The length counts the delta times and the closing event, but not these 8 header bytes, so a
    // track without events has length 4.
    file += "MTrk" + BigEndian(static_cast<uint32_t>(data.size()), 4) + data;
  }
  return file;
}

}  // namespace kelvane::testing
