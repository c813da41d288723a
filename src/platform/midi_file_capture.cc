// The .mid capture: events are encoded as they complete and written out in blocks; the
// track length is patched into the header at the end.
#include "platform/midi_file_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/stop.h"

namespace kelvane {
namespace {

constexpr size_t kHeldBytes = 64 * 1024;
constexpr off_t kTrackLengthOffset = 18;  // after "MThd", its length, 3 fields, and "MTrk"

void AppendBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The tempo at the start of the track.
std::string TempoEvent() {
  std::string event{'\x00', '\xFF', '\x51', '\x03'};
  AppendBigEndian(event, kMicrosecondsPerQuarter, 3);
  return event;
}

// A gap longer than one delta time can say, bridged by empty text events.
std::string GapFiller(uint64_t& delta_ticks) {
  std::string filler;
  while (delta_ticks > kMaxDeltaTicks) {
    filler += EncodeVariableLength(kMaxDeltaTicks) + std::string{'\xFF', '\x01', '\x00'};
    delta_ticks -= kMaxDeltaTicks;
  }
  return filler;
}

}  // namespace

std::string EncodeVariableLength(uint32_t value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  for (value >>= 7; value != 0; value >>= 7) {
    out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  }
  return out;
}

std::string EncodeEvent(const MidiEvent& event) {
  std::string out;
  switch (event.kind) {
    case MidiEvent::Kind::kChannel:
      out += event.bytes;
      break;
    case MidiEvent::Kind::kSysEx:  // F0, then the length of what follows it
      out.push_back('\xF0');
      out += EncodeVariableLength(static_cast<uint32_t>(event.bytes.size() - 1));
      out.append(event.bytes, 1);
      break;
    case MidiEvent::Kind::kEscape:
      out.push_back('\xF7');
      out += EncodeVariableLength(static_cast<uint32_t>(event.bytes.size()));
      out += event.bytes;
      break;
  }
  return out;
}

std::string FileStart() {
  std::string start = "MThd";
  AppendBigEndian(start, 6, 4);
  AppendBigEndian(start, 0, 2);  // format 0
  AppendBigEndian(start, 1, 2);  // one track
  AppendBigEndian(start, kTicksPerQuarter, 2);
  start += "MTrk";
  AppendBigEndian(start, 0, 4);
  return start;
}

MidiFileCapture::MidiFileCapture(const std::string& path, const Clock& clock)
    : path_(path),
      clock_(clock),
      fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)),
      parser_([this](const MidiEvent& event) { Append(event.time_ms, EncodeEvent(event)); }) {
  if (!fd_.valid()) throw OutputError("open", path_, errno);
  held_ = FileStart() + TempoEvent();
  track_bytes_ = held_.size() - FileStart().size();
}

MidiFileCapture::~MidiFileCapture() {
  if (fd_.valid()) Complete();
}

void MidiFileCapture::Put(uint8_t byte) {
  parser_.Put(byte, clock_.NowMs());
  if (held_.size() >= kHeldBytes) {
    if (int error = Flush(); error != 0) {
      fd_.Close();
      throw OutputError("write", path_, error);
    }
  }
}

void MidiFileCapture::Finish() {
  if (!fd_.valid()) return;
  if (int error = Complete(); error != 0) throw OutputError("write", path_, error);
}

void MidiFileCapture::Append(uint64_t time_ms, const std::string& event) {
  uint64_t delta_ticks = time_ms - last_time_ms_;
  std::string encoded = GapFiller(delta_ticks);
  encoded += EncodeVariableLength(static_cast<uint32_t>(delta_ticks)) + event;
  last_time_ms_ = time_ms;
  held_ += encoded;
  track_bytes_ += encoded.size();
}

int MidiFileCapture::Flush() {
  int error = WriteAll(fd_.get(), held_);
  held_.clear();
  return error;
}

// Writes the rest and closes the file; returns 0 or the errno of the first failure.
int MidiFileCapture::Complete() {
  parser_.Finish();
  Append(std::max(clock_.NowMs(), last_time_ms_), std::string{'\xFF', '\x2F', '\x00'});
  std::string length;
  AppendBigEndian(length, static_cast<uint32_t>(track_bytes_), 4);
  int error = Flush();
  if (error == 0 && ::pwrite(fd_.get(), length.data(), length.size(), kTrackLengthOffset) < 0) {
    error = errno;
  }
  if (int close_error = fd_.Close(); error == 0) error = close_error;
  return error;
}

}  // namespace kelvane
