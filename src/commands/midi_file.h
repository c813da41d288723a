// Reading a Standard MIDI File as the bytes it sends and when: the file read whole (at most
// 16 MiB), its tracks merged in time order. The one reader of both --explain and .mid items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_seam.h"
#include "common/run_state.h"

namespace kelvane {

// Larger MIDI files are refused (bytes).
inline constexpr uint64_t kMaxMidiFileBytes = 16 << 20;
// A file with an event later than this after its start is refused (milliseconds): a day. A
// gap is a wait, and a file of a few bytes could otherwise ask for years of them.
inline constexpr uint64_t kMaxMidiFileSpanMs = 24ull * 60 * 60 * 1000;

// One event of the file: the bytes it sends (a channel message with its status byte, a
// SysEx with its F0, an F7 packet's or escape's bytes as they are) and when, from the start.
struct MidiFileEvent {
  uint64_t time_us = 0;
  std::string bytes;
  bool packet = false;  // an F7 event: a SysEx's continuation packet, or an escape
  uint64_t time_ms() const { return time_us / 1000; }
};

// A MIDI file that cannot be read as one. Message(name) is the text of the warning or error.
struct MidiFileFault {
  enum class Kind { kNotAMidiFile, kTooLarge, kTooLong };
  Kind kind = Kind::kNotAMidiFile;
  std::string what{};  // for kNotAMidiFile: where it breaks ("track 2 breaks off")
  std::string Message(std::string_view name) const;
};

// True for a name that is a MIDI file by its ending: ".mid" or ".midi", in any case.
bool IsMidiFileName(std::string_view name);

// The whole file, read through `files` (a run's file seam); one larger than kMaxMidiFileBytes
// throws MidiFileFault (kTooLarge), and one that cannot be read ends the run with its error
// number, as for a script.
std::string ReadMidiFile(FileAccess& files, const std::string& path);

// The events of a file held whole. Format 0 and 1 tracks are merged by time (on a tie the
// earlier track first, then file order); format 2 tracks play one after the other. Tempo
// changes (FF 51) apply to every track from their tick; SMPTE divisions are honoured (-29
// is 29.97 frames a second, drop-frame). Time is kept exactly, in microseconds times the
// division. What is no Standard MIDI File throws MidiFileFault, from the constructor (the
// header) or from Next (a track that breaks off, an event past kMaxMidiFileSpanMs).
class MidiFileReader {
 public:
  explicit MidiFileReader(std::string_view file);  // must outlive the reader

  // The next event that sends bytes, in time order (meta events are read, not handed on);
  // nothing at the end.
  std::optional<MidiFileEvent> Next();

 private:
  struct Track {
    std::string_view data;  // what is left of it
    size_t number = 0;
    uint64_t tick = 0;  // of the event read next
    uint8_t running = 0;
    bool started = false;
  };
  struct Pending {  // the next event of a track: bytes, or a tempo change
    uint64_t tick = 0;
    size_t track = 0;
    std::optional<uint32_t> tempo{};
    std::string bytes{};
    bool packet = false;
  };
  // Reads the track's next event that sends bytes or changes the tempo; false at its end.
  bool ReadEvent(Track& track, Pending& pending);
  void Queue(size_t track);
  uint64_t TimeUs(uint64_t tick);

  std::vector<Track> tracks_;
  std::vector<Pending> queue_;  // a heap, the earliest first
  uint16_t format_ = 0;
  uint16_t division_ = 0;
  size_t next_track_ = 0;       // format 2: the track that starts when the one playing ends
  uint32_t tempo_us_ = 500000;  // per quarter note
  uint64_t last_tick_ = 0;
  // Time so far, in microseconds times the ticks per quarter note.
  uint64_t scaled_us_ = 0;
};

// A .mid item: announced as a script is, read whole and checked, then its events sent in
// time order through the paced sender, each at its time or, when the pacing puts the sender
// behind, as soon after it as the pacing lets; an F0 event and the F7 packets that go on
// with it are one message. Times count as in the explained script: from the item's start,
// less the pause a run makes before its first byte, so a .mid capture of the item gives back
// the file's times. Unless run.whole_mid, only the setup is sent: the events before the first
// Note On with a velocity above 0, and a line says so. A file that is none, too large or too
// long warns and sends nothing.
void RunMidiFile(RunState& run, const std::string& path);
// The same for a file already announced (a script that turned out to be a MIDI file).
void SendMidiFile(RunState& run, const std::string& path);

}  // namespace kelvane
