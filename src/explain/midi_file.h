// Reading a Standard MIDI File back as the bytes it sends and when: its tracks merged in time
// order, a piece of each track at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// One event of the file: the bytes it sends (a channel message with its status byte, a
// SysEx with its F0, an F7 escape's bytes as they are) and when (milliseconds from the start).
struct MidiFileEvent {
  uint64_t time_ms = 0;
  std::string bytes;
};

// A file that is no Standard MIDI File, or whose tracks break off: `what` says where.
struct NotAMidiFile {
  std::string what;
};

class MidiFileReader {
 public:
  // Opens the file and reads its header; a file that cannot be read ends the run with its
  // error number, and one that is no Standard MIDI File throws NotAMidiFile. Format 0, 1 and
  // 2 files are read alike (format 1 and 2 tracks merged by time; tempo changes in any track
  // apply to all); time is kept exactly, in microseconds times the division.
  explicit MidiFileReader(const std::string& path);
  ~MidiFileReader();
  MidiFileReader(const MidiFileReader&) = delete;
  MidiFileReader& operator=(const MidiFileReader&) = delete;

  // The next event that sends bytes, in time order (meta events are read, not handed on);
  // nothing at the end. A track that breaks off throws NotAMidiFile.
  std::optional<MidiFileEvent> Next();

 private:
  class Track;
  std::vector<std::unique_ptr<Track>> tracks_;
  std::string path_;
  uint16_t division_ = 0;
  uint32_t tempo_us_ = 500000;  // per quarter note
  uint64_t last_tick_ = 0;
  // Time so far, in microseconds times the ticks per quarter note (or, for SMPTE time, in
  // microseconds times the ticks per second).
  uint64_t scaled_us_ = 0;
};

}  // namespace kelvane
