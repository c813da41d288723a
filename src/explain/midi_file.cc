// Standard MIDI File reading.
#include "explain/midi_file.h"

#include <algorithm>
#include <span>
#include <utility>

#include "system/byte_file.h"

namespace kelvane {
namespace {

// The most of one event handed on at once (bytes): a long SysEx goes on in pieces.
constexpr size_t kPieceBytes = 64 * 1024;

uint32_t BigEndian(std::span<const uint8_t> bytes) {
  uint32_t value = 0;
  for (uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

// Reads exactly `size` bytes at `offset`; fewer at the end of the file.
std::vector<uint8_t> ReadAt(ByteFile& file, uint64_t offset, size_t size) {
  file.SeekTo(offset);
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const std::span<const uint8_t> piece = file.Next();
    if (piece.empty()) break;
    bytes.insert(
        bytes.end(), piece.begin(),
        piece.begin() + static_cast<std::ptrdiff_t>(std::min(piece.size(), size - bytes.size())));
  }
  return bytes;
}

int DataLength(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

}  // namespace

// One track, read a piece at a time from its own opening of the file.
class MidiFileReader::Track {
 public:
  Track(const std::string& path, size_t number, uint64_t offset, uint32_t length)
      : file_(path), number_(number), left_(length) {
    file_.SeekTo(offset);
    ReadEvent();
  }

  bool ended() const { return ended_; }
  uint64_t tick() const { return tick_; }
  // Part of an event was handed on, and more of it is to come.
  bool in_event() const { return begun_ && event_left_ > 0; }
  // A tempo change at this tick, read and passed over; otherwise nothing.
  std::optional<uint32_t> TakeTempo() {
    if (!tempo_) return std::nullopt;
    const std::optional<uint32_t> tempo = std::exchange(tempo_, std::nullopt);
    ReadEvent();
    return tempo;
  }
  // The next piece of the event that sends bytes at this tick.
  std::string TakePiece() {
    std::string piece = std::move(head_);
    head_.clear();
    const size_t size = std::min<uint64_t>(event_left_, kPieceBytes);
    for (size_t i = 0; i < size; ++i) piece.push_back(static_cast<char>(Byte()));
    event_left_ -= size;
    begun_ = event_left_ > 0;
    if (event_left_ == 0) ReadEvent();
    return piece;
  }

 private:
  [[noreturn]] void BreaksOff() const {
    throw NotAMidiFile{"track " + std::to_string(number_ + 1) + " breaks off"};
  }

  uint8_t Byte() {
    if (left_ == 0) BreaksOff();
    if (piece_.empty()) {
      piece_ = file_.Next();
      if (piece_.empty()) BreaksOff();
    }
    const uint8_t byte = piece_.front();
    piece_ = piece_.subspan(1);
    --left_;
    return byte;
  }

  uint32_t Quantity() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = Byte();
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) return value;
    }
    BreaksOff();
  }

  // Reads up to the next event that sends bytes or changes the tempo, or the track's end.
  void ReadEvent() {
    while (left_ > 0) {
      tick_ += Quantity();
      uint8_t status = Byte();
      if (status < 0x80) {
        if (running_ == 0) BreaksOff();
        head_ = std::string(1, static_cast<char>(running_)) + static_cast<char>(status);
        event_left_ = static_cast<uint64_t>(DataLength(running_) - 1);
        return;
      }
      if (status < 0xF0) {
        running_ = status;
        head_ = std::string(1, static_cast<char>(status));
        event_left_ = static_cast<uint64_t>(DataLength(status));
        return;
      }
      running_ = 0;
      if (status == 0xF0 || status == 0xF7) {
        head_ = status == 0xF0 ? std::string(1, static_cast<char>(status)) : "";
        event_left_ = Quantity();
        if (event_left_ > 0 || !head_.empty()) return;
        continue;  // an empty escape sends nothing
      }
      if (status != 0xFF) BreaksOff();
      const uint8_t type = Byte();
      const uint32_t length = Quantity();
      std::vector<uint8_t> data;
      for (uint32_t i = 0; i < length; ++i) {
        const uint8_t byte = Byte();
        if (type == 0x51 && data.size() < 3) data.push_back(byte);
      }
      if (type == 0x2F) break;
      if (type == 0x51 && data.size() == 3) {
        tempo_ = BigEndian(data);
        return;
      }
    }
    ended_ = true;
  }

  ByteFile file_;
  size_t number_;
  uint64_t left_;  // bytes of the track not yet read
  std::span<const uint8_t> piece_;
  uint64_t tick_ = 0;
  uint8_t running_ = 0;
  std::string head_;         // the event's first bytes, read with its status
  uint64_t event_left_ = 0;  // bytes of the event still to read
  bool begun_ = false;
  std::optional<uint32_t> tempo_;
  bool ended_ = false;
};

MidiFileReader::MidiFileReader(const std::string& path) : path_(path) {
  ByteFile file(path);
  const std::vector<uint8_t> header = ReadAt(file, 0, 14);
  if (header.size() < 14 || std::string(header.begin(), header.begin() + 4) != "MThd" ||
      BigEndian(std::span(header).subspan(4, 4)) < 6) {
    throw NotAMidiFile{"no MThd header"};
  }
  const uint32_t tracks = BigEndian(std::span(header).subspan(10, 2));
  division_ = static_cast<uint16_t>(BigEndian(std::span(header).subspan(12, 2)));
  if ((division_ & 0x7FFF) == 0 || ((division_ & 0x8000) && (division_ & 0xFF) == 0)) {
    throw NotAMidiFile{"no time division"};
  }
  uint64_t offset = 8 + BigEndian(std::span(header).subspan(4, 4));
  while (tracks_.size() < tracks) {
    const std::vector<uint8_t> chunk = ReadAt(file, offset, 8);
    if (chunk.size() < 8) {
      throw NotAMidiFile{"has " + std::to_string(tracks_.size()) + " of its " +
                         std::to_string(tracks) + " tracks"};
    }
    const uint32_t length = BigEndian(std::span(chunk).subspan(4, 4));
    if (std::string(chunk.begin(), chunk.begin() + 4) == "MTrk") {
      tracks_.push_back(std::make_unique<Track>(path, tracks_.size(), offset + 8, length));
    }
    offset += 8 + uint64_t{length};
  }
  file.Close();
}

MidiFileReader::~MidiFileReader() = default;

std::optional<MidiFileEvent> MidiFileReader::Next() {
  while (true) {
    // The track in the middle of an event goes on; else the earliest, the first on a tie.
    Track* next = nullptr;
    for (const std::unique_ptr<Track>& track : tracks_) {
      if (track->ended()) continue;
      if (track->in_event()) {
        next = track.get();
        break;
      }
      if (next == nullptr || track->tick() < next->tick()) next = track.get();
    }
    if (next == nullptr) return std::nullopt;
    const uint64_t tick = next->tick();
    if (division_ & 0x8000) {
      const uint64_t ticks_per_second =
          uint64_t{static_cast<uint8_t>(-static_cast<int8_t>(division_ >> 8))} * (division_ & 0xFF);
      scaled_us_ = tick * 1000000;
      last_tick_ = tick;
      if (const std::optional<uint32_t> tempo = next->TakeTempo()) continue;
      return MidiFileEvent{.time_ms = scaled_us_ / ticks_per_second / 1000,
                           .bytes = next->TakePiece()};
    }
    scaled_us_ += (tick - last_tick_) * tempo_us_;
    last_tick_ = tick;
    if (const std::optional<uint32_t> tempo = next->TakeTempo()) {
      tempo_us_ = *tempo;
      continue;
    }
    return MidiFileEvent{.time_ms = scaled_us_ / division_ / 1000, .bytes = next->TakePiece()};
  }
}

}  // namespace kelvane
