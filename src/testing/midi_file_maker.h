// Standard MIDI Files made by hand for the tests: each track a list of (ticks after the
// previous event, the event's bytes in hex, as they stand in the file).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvane::testing {

using TrackEvents = std::vector<std::pair<uint32_t, std::string>>;

// A variable-length quantity.
std::string Quantity(uint32_t value);
std::string BigEndian(uint32_t value, int size);

// The file, each track ended with FF 2F 00; by default one tick a millisecond (division 500
// at the default tempo), format 0 for one track and 1 for more.
std::string MakeMidiFile(const std::vector<TrackEvents>& tracks, uint16_t division = 500,
                         int format = -1);

}  // namespace kelvane::testing
