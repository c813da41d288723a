// The tests' Standard MIDI File reader.
#include "testing/midi_file_reader.h"

#include <stdexcept>

namespace kelvane::testing {
namespace {

// Parses a one-track MIDI file held in memory into timed events, and turns the first breach of the
// format into an error text. ReadMidiFile checks the header and gives the track's bytes a Cursor
// of their own; ReadTrack then alternates delta times and events until that cursor is at its end.
// TrackState carries the running status, time and tempo from one event to the next. Helpers report
// trouble by throwing Malformed, which ReadMidiFile catches, so callers look at `error` instead of
// catching.
class Malformed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads bytes in order, refusing to run past the end.
class Cursor {
 public:
  explicit Cursor(std::string_view data) : data_(data) {}
  bool AtEnd() const { return position_ == data_.size(); }
  uint8_t Byte() {
    if (AtEnd()) throw Malformed("runs past its end");
    return static_cast<uint8_t>(data_[position_++]);
  }
  uint32_t BigEndian(int bytes) {
    uint32_t value = 0;
    while (bytes-- > 0) value = value << 8 | Byte();
    return value;
  }
  std::string_view Take(size_t count) {
    // Compared with what is left, not as position_ + count, which a huge count could wrap round.
    if (data_.size() - position_ < count) throw Malformed("a length runs past the end");
    std::string_view taken = data_.substr(position_, count);
    position_ += count;
    return taken;
  }
  // Seven bits a byte, highest first, with bit 7 set on all but the last: 81 48 gives 1 * 128 + 72
  // = 200.
  uint32_t VariableLength() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = Byte();
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) return value;
    }
    throw Malformed("a variable-length quantity longer than 4 bytes");
  }

 private:
  std::string_view data_;
  size_t position_ = 0;
};

// Program change (C0) and channel pressure (D0) differ only in bit 4, which the mask drops, and
// carry one data byte. Meant for channel statuses, below F0.
size_t ChannelDataLength(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

struct TrackState {
  MidiFileContents& contents;
  uint8_t running_status = 0;
  double time_ms = 0;
  uint32_t tempo = 500'000;  // the default until a tempo event says otherwise
  bool ended = false;
};

void ReadMeta(Cursor& track, TrackState& state) {
  const uint8_t type = track.Byte();
  const std::string_view data = track.Take(track.VariableLength());
  if (type == 0x51) {
    if (data.size() != 3) throw Malformed("a tempo event that is not 3 bytes");
    // Three bytes, highest first: 07 A1 20 is 500,000. The new tempo counts from the next delta
    // time on, as this event's own has already been added.
    state.tempo = static_cast<uint8_t>(data[0]) << 16 | static_cast<uint8_t>(data[1]) << 8 |
                  static_cast<uint8_t>(data[2]);
    state.contents.tempos.push_back(state.tempo);
  } else if (type == 0x2F) {
    if (!data.empty() || !track.AtEnd()) throw Malformed("an end of track that is not last");
    state.ended = true;
    state.contents.end_ms = state.time_ms;
  }
}

void ReadEventAfterDelta(Cursor& track, TrackState& state) {
  uint8_t status = track.Byte();
  std::string data;
  // Running status: the byte just read is already the first data byte, and the status is that of
  // the last channel message.
  if (status < 0x80) {
    if (state.running_status == 0) throw Malformed("a data byte where an event should begin");
    data.push_back(static_cast<char>(status));
    status = state.running_status;
  }
  if (status < 0xF0) {
    state.running_status = status;
    while (data.size() < ChannelDataLength(status)) data.push_back(static_cast<char>(track.Byte()));
    // Covers the byte taken under running status as well as those read here.
    for (char c : data) {
      if (c & 0x80) throw Malformed("a status byte inside a channel message");
    }
    data.insert(data.begin(), static_cast<char>(status));
  } else if (status == 0xF0 || status == 0xF7) {
    // SysEx and escape events cancel running status, as meta events do below, so the next channel
    // message must bring its own status byte.
    state.running_status = 0;
    data = std::string(track.Take(track.VariableLength()));
    // The file stores F0 ahead of the length, outside the data, so it is put back for a player to
    // send. F7 only marks an escape and is not sent.
    if (status == 0xF0) data.insert(data.begin(), '\xF0');
  } else if (status == 0xFF) {
    state.running_status = 0;
    ReadMeta(track, state);
    return;
  } else {
    throw Malformed("a system common or real-time byte where an event should begin");
  }
  state.contents.events.push_back(ReadEvent{state.time_ms, status, data});
  state.contents.replayed += data;
}

void ReadTrack(Cursor& track, MidiFileContents& contents) {
  TrackState state{.contents = contents};
  while (!track.AtEnd()) {
    const uint32_t delta_ticks = track.VariableLength();
    // Tempo / 1000 is milliseconds per quarter note: at tempo 500,000 and division 480, 240 ticks
    // add 240 * 500 / 480 = 250 ms.
    state.time_ms += delta_ticks * (state.tempo / 1000.0) / contents.division;
    ReadEventAfterDelta(track, state);
  }
  if (!state.ended) throw Malformed("no end of track");
}

}  // namespace

MidiFileContents ReadMidiFile(std::string_view file) {
  MidiFileContents contents;
  try {
    Cursor cursor(file);
    if (cursor.Take(4) != "MThd" || cursor.BigEndian(4) != 6) throw Malformed("no MThd header");
    if (cursor.BigEndian(2) != 0) throw Malformed("not format 0");
    if (cursor.BigEndian(2) != 1) throw Malformed("not one track");
    contents.division = static_cast<uint16_t>(cursor.BigEndian(2));
    // The top bit marks SMPTE time, which the sum in ReadTrack cannot use; zero would divide by
    // zero there.
    if (contents.division == 0 || contents.division >= 0x8000) {
      throw Malformed("a division that is not ticks per quarter note");
    }
    if (cursor.Take(4) != "MTrk") throw Malformed("no MTrk chunk");
    const uint32_t length = cursor.BigEndian(4);
    Cursor track(cursor.Take(length));
    if (!cursor.AtEnd()) throw Malformed("bytes after the track");
    ReadTrack(track, contents);
  } catch (const Malformed& malformed) {
    // What was read before the fault stays in `contents`, so `error` has to be checked first.
    contents.error = malformed.what();
  }
  return contents;
}

}  // namespace kelvane::testing
