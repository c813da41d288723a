// A Standard MIDI File capture: format 0, one track, one tick per millisecond of the
// capture's clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
#include "common/clock.h"
#include "common/midi_stream.h"
#include "system/replacing_file.h"

namespace kelvane {

// The most of its old content that a capture written in place keeps, for an item that names
// it (bytes): as much as a .mid item may hold.
inline constexpr uint64_t kMidiOldContentBytes = 16 << 20;

// Ticks per quarter note and microseconds per quarter note: one tick is one millisecond.
inline constexpr uint16_t kTicksPerQuarter = 1000;
inline constexpr uint32_t kMicrosecondsPerQuarter = 1'000'000;
// The largest delta time a track event can carry (ticks).
inline constexpr uint32_t kMaxDeltaTicks = 0x0FFF'FFFF;
// The most bytes of a system exclusive message one event holds: a longer one is an F0 event
// and F7 continuation events, so that the capture holds little of it and no length needs
// more than the four bytes of a variable-length quantity.
inline constexpr size_t kSysExPartBytes = 64 * 1024;

// `value` (at most kMaxDeltaTicks) as a variable-length quantity.
std::string EncodeVariableLength(uint32_t value);

// Track events as they follow their delta time: a channel message as it is, a system
// message (which a track cannot hold as an event) as an escape, a system exclusive message
// as an F0 event (or, for the parts after its first, an F7 continuation), and an escape as
// an F7 event that holds its bytes.
std::string EncodeShortMessage(std::string_view bytes);
std::string EncodeSysEx(std::string_view bytes, SysExPart part);
std::string EncodeEscape(std::string_view bytes);

// The file header and the track header with a track length of 0, to be patched at the end.
std::string FileStart();

// The file stays well formed at every failure: when a write fails, the file is cut back to
// the last whole event, the end of track follows if it fits, and the header gets the length
// of what is there. So the file must be seekable: a named pipe, socket or terminal is refused
// before anything is sent.
class MidiFileCapture : public ByteSink, private MidiMessageSink {
 public:
  // Creates the file, or one to replace it with at the end (ReplacingFile); a failure ends the
  // run with an "ERROR: " line.
  MidiFileCapture(const std::string& path, const Clock& clock, FileRole role = FileRole::kOutput);
  // Completes the file if Finish was not called, as far as it can.
  ~MidiFileCapture() override;

  // Times the byte by the clock's present time.
  void Put(uint8_t byte) override;
  // Adds what is held, the end of track at the clock's present time, and the track length.
  void Finish() override;
  std::string InPlaceNote() const override;

 private:
  void ShortMessage(std::string_view bytes, uint64_t time_ms) override;
  void SysEx(std::string_view bytes, SysExPart part, uint64_t time_ms) override;
  void Escape(std::string_view bytes, uint64_t time_ms) override;
  void Append(uint64_t time_ms, const std::string& event);
  int Flush();
  void Repair();
  int Complete();

  std::string path_;
  FileRole role_;
  const Clock& clock_;
  ReplacingFile file_;
  MidiStreamParser parser_;
  std::string held_;                // encoded events not yet written
  uint64_t track_bytes_ = 0;        // bytes of track events so far, written or held
  std::vector<size_t> event_ends_;  // where each event in `held_` ends
  uint64_t written_bytes_ = 0;      // bytes of the file that hold whole events
  uint64_t last_time_ms_ = 0;       // time of the last event appended
};

}  // namespace kelvane
