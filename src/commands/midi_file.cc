// Standard MIDI File reading.
#include "commands/midi_file.h"

#include <algorithm>
#include <limits>

#include "common/text.h"

namespace kelvane {
namespace {

constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

uint32_t BigEndian(std::string_view bytes) {
  uint32_t value = 0;
  for (char byte : bytes) value = value << 8 | static_cast<uint8_t>(byte);
  return value;
}

int DataLength(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

[[noreturn]] void NotAMidiFile(std::string what) {
  throw MidiFileFault{.kind = MidiFileFault::Kind::kNotAMidiFile, .what = std::move(what)};
}

// a * b, or kSaturated where that does not fit.
uint64_t Times(uint64_t a, uint64_t b) {
  if (a != 0 && b > kSaturated / a) return kSaturated;
  return a * b;
}

uint64_t Plus(uint64_t a, uint64_t b) { return b > kSaturated - a ? kSaturated : a + b; }

// Heap order: the earliest tick first, on a tie the earlier track.
constexpr auto kLater = [](const auto& a, const auto& b) {
  return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
};

}  // namespace

std::string MidiFileFault::Message(std::string_view name) const {
  const std::string shown(name);
  switch (kind) {
    case Kind::kTooLarge:
      return "MIDI file too large: " + shown + " (16 MiB at most)";
    case Kind::kTooLong:
      return "MIDI file too long: " + shown + " (an event more than 24 hours after its start)";
    case Kind::kNotAMidiFile:
      break;
  }
  return "Not a MIDI file: " + shown + " (" + what + ")";
}

bool IsMidiFileName(std::string_view name) {
  return EndsWithIgnoringCase(name, ".mid") || EndsWithIgnoringCase(name, ".midi");
}

std::string ReadMidiFile(FileAccess& files, const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes = files.ReadWhole(path, kMaxMidiFileBytes);
  if (!bytes) throw MidiFileFault{.kind = MidiFileFault::Kind::kTooLarge};
  return std::string(bytes->begin(), bytes->end());
}

MidiFileReader::MidiFileReader(std::string_view file) {
  if (file.size() < 14 || file.substr(0, 4) != "MThd" || BigEndian(file.substr(4, 4)) < 6) {
    NotAMidiFile("no MThd header");
  }
  format_ = static_cast<uint16_t>(BigEndian(file.substr(8, 2)));
  const uint32_t tracks = BigEndian(file.substr(10, 2));
  division_ = static_cast<uint16_t>(BigEndian(file.substr(12, 2)));
  if ((division_ & 0x7FFF) == 0 || ((division_ & 0x8000) && (division_ & 0xFF) == 0)) {
    NotAMidiFile("no time division");
  }
  uint64_t offset = 8 + uint64_t{BigEndian(file.substr(4, 4))};
  while (tracks_.size() < tracks) {
    if (offset > file.size() || file.size() - offset < 8) {
      NotAMidiFile("has " + std::to_string(tracks_.size()) + " of its " + std::to_string(tracks) +
                   " tracks");
    }
    const uint32_t length = BigEndian(file.substr(offset + 4, 4));
    if (file.size() - offset - 8 < length) {
      NotAMidiFile("chunk at byte " + std::to_string(offset) + " runs past the end");
    }
    if (file.substr(offset, 4) == "MTrk") {
      tracks_.push_back({.data = file.substr(offset + 8, length), .number = tracks_.size()});
    }
    offset += 8 + uint64_t{length};
  }
  queue_.reserve(tracks_.size());
  if (format_ == 2) {
    if (!tracks_.empty()) Queue(next_track_++);
  } else {
    for (size_t i = 0; i < tracks_.size(); ++i) Queue(i);
  }
}

void MidiFileReader::Queue(size_t number) {
  while (true) {
    Track& track = tracks_[number];
    Pending pending{.track = number};
    if (ReadEvent(track, pending)) {
      queue_.push_back(std::move(pending));
      std::push_heap(queue_.begin(), queue_.end(), kLater);
      return;
    }
    if (format_ != 2 || next_track_ == tracks_.size()) return;
    // The next track starts where this one ended.
    tracks_[next_track_].tick = track.tick;
    number = next_track_++;
  }
}

bool MidiFileReader::ReadEvent(Track& track, Pending& pending) {
  const auto breaks_off = [&track]() {
    NotAMidiFile("track " + std::to_string(track.number + 1) + " breaks off");
  };
  const auto byte = [&]() {
    if (track.data.empty()) breaks_off();
    const uint8_t value = static_cast<uint8_t>(track.data.front());
    track.data.remove_prefix(1);
    return value;
  };
  const auto quantity = [&]() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t next = byte();
      value = value << 7 | (next & 0x7F);
      if ((next & 0x80) == 0) return value;
    }
    breaks_off();
    return value;
  };
  const auto take = [&](uint64_t size) {
    if (track.data.size() < size) breaks_off();
    const std::string_view bytes = track.data.substr(0, size);
    track.data.remove_prefix(size);
    return bytes;
  };
  while (!track.data.empty()) {
    track.tick += quantity();
    pending.tick = track.tick;
    const uint8_t status = byte();
    if (status < 0x80) {
      if (track.running == 0) breaks_off();
      pending.bytes = std::string(1, static_cast<char>(track.running)) + static_cast<char>(status);
      pending.bytes += take(static_cast<uint64_t>(DataLength(track.running) - 1));
      return true;
    }
    if (status < 0xF0) {
      track.running = status;
      pending.bytes = std::string(1, static_cast<char>(status));
      pending.bytes += take(static_cast<uint64_t>(DataLength(status)));
      return true;
    }
    track.running = 0;
    if (status == 0xF0 || status == 0xF7) {
      const uint32_t length = quantity();
      pending.bytes = status == 0xF0 ? std::string(1, static_cast<char>(status)) : "";
      pending.bytes += take(length);
      if (!pending.bytes.empty()) return true;
      continue;  // an empty escape sends nothing
    }
    if (status != 0xFF) breaks_off();
    const uint8_t type = byte();
    const std::string_view data = take(quantity());
    if (type == 0x2F) break;
    if (type == 0x51 && data.size() >= 3) {
      pending.tempo = BigEndian(data.substr(0, 3));
      return true;
    }
  }
  return false;
}

uint64_t MidiFileReader::TimeUs(uint64_t tick) {
  if (division_ & 0x8000) {
    const uint64_t frames = static_cast<uint8_t>(-static_cast<int8_t>(division_ >> 8));
    const uint64_t ticks_per_frame = division_ & 0xFF;
    // 29 is 29.97 frames a second (30000 in 1001 seconds), drop-frame.
    const uint64_t scaled = frames == 29 ? Times(tick, 1000000 * 1001) : Times(tick, 1000000);
    if (scaled == kSaturated) return kSaturated;
    return scaled / (frames == 29 ? 30000 * ticks_per_frame : frames * ticks_per_frame);
  }
  scaled_us_ = Plus(scaled_us_, Times(tick - last_tick_, tempo_us_));
  last_tick_ = tick;
  return scaled_us_ == kSaturated ? kSaturated : scaled_us_ / division_;
}

std::optional<MidiFileEvent> MidiFileReader::Next() {
  while (!queue_.empty()) {
    std::pop_heap(queue_.begin(), queue_.end(), kLater);
    Pending pending = std::move(queue_.back());
    queue_.pop_back();
    const uint64_t time_us = TimeUs(pending.tick);
    Queue(pending.track);
    if (pending.tempo) {
      tempo_us_ = *pending.tempo;
      continue;
    }
    if (time_us == kSaturated || time_us / 1000 > kMaxMidiFileSpanMs) {
      throw MidiFileFault{.kind = MidiFileFault::Kind::kTooLong};
    }
    return MidiFileEvent{.time_us = time_us, .bytes = std::move(pending.bytes)};
  }
  return std::nullopt;
}

}  // namespace kelvane
