// Reads a Standard MIDI File back for the tests: strictly, with its own parsing, so that a
// capture that is not well formed fails the test that reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::testing {

struct ReadEvent {
  double time_ms;     // from the delta times, the division and the tempo in force
  uint8_t status;     // a channel status byte, 0xF0 (SysEx) or 0xF7 (escape)
  std::string bytes;  // the bytes a player sends for the event
  bool operator==(const ReadEvent&) const = default;
};

struct MidiFileContents {
  std::string error;  // why the file is not well formed; empty when it is
  uint16_t division = 0;
  std::vector<uint32_t> tempos;   // microseconds per quarter note, in the order given
  std::vector<ReadEvent> events;  // every event but the meta events
  std::string replayed;           // the bytes of all events, in order
  double end_ms = 0;              // the time of the end of track
};

// Reads a format 0 file with one track; any other shape is an error.
MidiFileContents ReadMidiFile(std::string_view file);

}  // namespace kelvane::testing
