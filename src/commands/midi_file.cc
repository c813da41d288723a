// Standard MIDI File reading.
#include "commands/midi_file.h"

#include <algorithm>
#include <limits>

#include "commands/command.h"
#include "common/hex.h"
#include "common/text.h"
#include "mpu/sender.h"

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

// Event bytes shown in an announcement, at most this many.
constexpr size_t kShownEventBytes = 32;
// An escape goes out as raw data in pieces of at most this many bytes.
constexpr size_t kEscapePieceBytes = 64 * 1024;

bool IsNote(const MidiFileEvent& event) {
  return !event.packet && event.bytes.size() >= 3 &&
         (static_cast<uint8_t>(event.bytes[0]) & 0xF0) == 0x90 && event.bytes[2] != 0;
}

std::span<const uint8_t> BytesOf(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// An event's announcement: its bytes as raw data is announced, in verbose mode with its time.
std::string Description(const RunState& run, const MidiFileEvent& event) {
  const std::string_view bytes(event.bytes);
  std::string text = FormatHexBytes(bytes.substr(0, kShownEventBytes));
  if (bytes.size() > kShownEventBytes) text += " ...";
  if (run.verbose_mode) {
    const std::string ms = std::to_string(event.time_us / 1000);
    const std::string fraction = std::to_string(1000 + event.time_us % 1000).substr(1);
    text += " at " + ms + "." + fraction + " ms";
  }
  return text;
}

// Waits until `due_ms` on the run's clock, if that is still to come.
void WaitUntil(RunState& run, uint64_t due_ms) {
  const uint64_t now_ms = run.clock->NowMs();
  if (due_ms > now_ms) run.clock->DelayMs(static_cast<uint32_t>(due_ms - now_ms));
}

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
  // A channel message's data bytes: a status byte among them is no message.
  const auto data_bytes = [&](uint64_t size) {
    const std::string_view bytes = take(size);
    for (char byte : bytes) {
      if (static_cast<uint8_t>(byte) >= 0x80) {
        NotAMidiFile("track " + std::to_string(track.number + 1) +
                     " has a status byte inside a message");
      }
    }
    return bytes;
  };
  while (!track.data.empty()) {
    track.tick += quantity();
    pending.tick = track.tick;
    const uint8_t status = byte();
    if (status < 0x80) {
      if (track.running == 0) breaks_off();
      pending.bytes = std::string(1, static_cast<char>(track.running)) + static_cast<char>(status);
      pending.bytes += data_bytes(static_cast<uint64_t>(DataLength(track.running) - 1));
      return true;
    }
    if (status < 0xF0) {
      track.running = status;
      pending.bytes = std::string(1, static_cast<char>(status));
      pending.bytes += data_bytes(static_cast<uint64_t>(DataLength(status)));
      return true;
    }
    track.running = 0;
    if (status == 0xF0 || status == 0xF7) {
      const uint32_t length = quantity();
      pending.bytes = status == 0xF0 ? std::string(1, static_cast<char>(status)) : "";
      pending.bytes += take(length);
      pending.packet = status == 0xF7;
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
    return MidiFileEvent{
        .time_us = time_us, .bytes = std::move(pending.bytes), .packet = pending.packet};
  }
  return std::nullopt;
}

void RunMidiFile(RunState& run, const std::string& path) {
  AnnounceFile(run, path);
  SendMidiFile(run, path);
}

void SendMidiFile(RunState& run, const std::string& path) {
  // Read and checked whole first: a file that is none sends nothing.
  std::string file;
  size_t events = 0;
  std::optional<size_t> first_note;
  // A SysEx whose F0 event has no F7 yet: its first event, and its bytes so far.
  std::optional<size_t> open_sysex;
  uint64_t open_bytes = 0;
  try {
    file = ReadMidiFile(run.files, path);
    MidiFileReader reader(file);
    while (const std::optional<MidiFileEvent> event = reader.Next()) {
      const bool ends = event->bytes.back() == '\xF7';
      if (open_sysex && !event->packet) {
        throw MidiFileFault{.what = "a SysEx message at event " + std::to_string(*open_sysex + 1) +
                                    " does not end"};
      }
      if (open_sysex) {
        open_bytes += event->bytes.size();
        if (ends) open_sysex.reset();
      } else if (!event->packet && event->bytes[0] == '\xF0' && !ends) {
        open_sysex = events;
        open_bytes = event->bytes.size();
      }
      if (!first_note && IsNote(*event)) first_note = events;
      ++events;
    }
  } catch (const MidiFileFault& fault) {
    run.Warn(fault.Message(path));
    return;
  }
  if (events == 0) {
    run.Warn("No MIDI events in " + path);
    return;
  }
  // A SysEx that the end of the file cuts short is left out, as a byte file's is.
  const size_t whole = open_sysex.value_or(events);
  const size_t sent = std::min(whole, run.whole_mid ? events : first_note.value_or(events));

  SendMessage(run, "", "");  // raw data that waits goes first, as a message of its own
  const uint64_t start_ms = run.clock->NowMs();
  const uint64_t zero_ms = start_ms - std::min<uint64_t>(start_ms, kStartPauseMs);
  const auto due_ms = [zero_ms](const MidiFileEvent& event) {
    return zero_ms + (event.time_us + 999) / 1000;  // never before its time
  };
  MidiFileReader reader(file);
  std::optional<MidiFileEvent> next = reader.Next();
  size_t taken = 0;
  while (next && taken < sent) {
    MidiFileEvent event = std::move(*next);
    next = reader.Next();
    ++taken;
    WaitUntil(run, due_ms(event));
    if (event.packet) {
      // An escape: bytes as they are, which need not make a message (a SysEx sent in
      // escapes, a bare data byte), so they go as raw data does, a piece at a time.
      const std::string_view bytes(event.bytes);
      for (size_t at = 0; at < bytes.size(); at += kEscapePieceBytes) {
        run.pending_data = FormatHexBytes(bytes.substr(at, kEscapePieceBytes));
        SendMessage(run, "", "");
      }
      continue;
    }
    const bool open_sysex = event.bytes[0] == '\xF0' && event.bytes.back() != '\xF7';
    if (!open_sysex) {
      SendBytes(run, BytesOf(event.bytes), Description(run, event),
                "message " + std::to_string(taken) + " of " + path);
      continue;
    }
    // The F7 packets that go on with it, each at its time, are the rest of the one message,
    // up to the packet that ends it with F7; any other event ends it as it stands.
    const std::string description = Description(run, event);
    std::string piece = std::move(event.bytes);
    bool given = false;
    bool ended = false;
    SendBytesInPieces(run, description, [&]() -> std::span<const uint8_t> {
      if (!given) {
        given = true;
        return BytesOf(piece);
      }
      if (ended || !next || !next->packet || taken >= sent) return {};
      piece = std::move(next->bytes);
      WaitUntil(run, due_ms(*next));
      next = reader.Next();
      ++taken;
      ended = !piece.empty() && piece.back() == '\xF7';
      return BytesOf(piece);
    });
  }
  if (sent < whole) {
    if (run.quiet_mode) run.PrintLine();
    run.PrintLine("Sent the setup of " + Printable(path) + ": " + std::to_string(sent) +
                  " events before its first note (" + std::to_string(whole - sent) +
                  " later events left out; --whole-mid sends them).");
  }
  if (open_sysex && sent == whole) {
    run.Warn(path + " ends inside a message: its last " + std::to_string(open_bytes) +
             " bytes not sent");
  }
}

}  // namespace kelvane
