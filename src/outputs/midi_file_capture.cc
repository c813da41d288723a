// The .mid capture: events are encoded as they complete and written out in blocks; the
// track length is patched into the header at the end.
#include "outputs/midi_file_capture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/stop.h"
#include "system/wait.h"

namespace kelvane {
namespace {

constexpr size_t kHeldBytes = 64 * 1024;
constexpr off_t kTrackLengthOffset = 18;  // after "MThd", its length, 3 fields, and "MTrk"
constexpr const char* kNotSeekable = "a MIDI file needs a seekable file";

const std::string kEndOfTrack{'\xFF', '\x2F', '\x00'};
const std::string kEndOfTrackEvent{'\x00', '\xFF', '\x2F', '\x00'};  // at delta time 0

void OpenSeekable(ReplacingFile& file, const std::string& path, FileRole role) {
  // A named pipe or socket is refused before it is opened (a pipe would wait for a reader).
  if (IsStreamFile(path)) throw OutputError("write", path, kNotSeekable, role);
  if (const int error = file.Open(path, kMidiOldContentBytes); error != 0) {
    ThrowFailureOrBreak(error, OutputError("open", path, error, role));
  }
  if (::lseek(file.fd(), 0, SEEK_CUR) < 0) {
    file.Close();
    throw OutputError("write", path, kNotSeekable, role);
  }
}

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

std::string EncodeShortMessage(std::string_view bytes) {
  if (static_cast<uint8_t>(bytes[0]) >= 0xF0) return EncodeEscape(bytes);
  return std::string(bytes);
}

std::string EncodeSysEx(std::string_view bytes, SysExPart part) {
  if (part != SysExPart::kWhole && part != SysExPart::kFirst) return EncodeEscape(bytes);
  // F0, then the length of what follows it
  return '\xF0' + EncodeVariableLength(static_cast<uint32_t>(bytes.size() - 1)) +
         std::string(bytes.substr(1));
}

std::string EncodeEscape(std::string_view bytes) {
  return '\xF7' + EncodeVariableLength(static_cast<uint32_t>(bytes.size())) + std::string(bytes);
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

MidiFileCapture::MidiFileCapture(const std::string& path, const Clock& clock, FileRole role)
    : path_(path), role_(role), clock_(clock), parser_(*this, kSysExPartBytes) {
  OpenSeekable(file_, path, role);
  held_ = FileStart() + TempoEvent();
  event_ends_.push_back(held_.size());
  track_bytes_ = held_.size() - FileStart().size();
}

MidiFileCapture::~MidiFileCapture() {
  if (file_.is_open()) Complete();
}

void MidiFileCapture::Put(uint8_t byte) {
  parser_.Put(byte, clock_.NowMs());
  if (held_.size() >= kHeldBytes) {
    if (int error = Flush(); error != 0) {
      file_.Close();
      ThrowFailureOrBreak(error, OutputError("write", path_, error, role_));
    }
  }
}

void MidiFileCapture::Finish() {
  if (!file_.is_open()) return;
  if (int error = Complete(); error != 0) {
    ThrowFailureOrBreak(error, OutputError("write", path_, error, role_));
  }
}

void MidiFileCapture::ShortMessage(std::string_view bytes, uint64_t time_ms) {
  Append(time_ms, EncodeShortMessage(bytes));
}

void MidiFileCapture::SysEx(std::string_view bytes, SysExPart part, uint64_t time_ms) {
  Append(time_ms, EncodeSysEx(bytes, part));
}

void MidiFileCapture::Escape(std::string_view bytes, uint64_t time_ms) {
  Append(time_ms, EncodeEscape(bytes));
}

void MidiFileCapture::Append(uint64_t time_ms, const std::string& event) {
  uint64_t delta_ticks = time_ms - last_time_ms_;
  std::string encoded = GapFiller(delta_ticks);
  encoded += EncodeVariableLength(static_cast<uint32_t>(delta_ticks)) + event;
  last_time_ms_ = time_ms;
  held_ += encoded;
  event_ends_.push_back(held_.size());
  track_bytes_ += encoded.size();
}

// Writes what is held; a failure leaves the file repaired.
int MidiFileCapture::Flush() {
  const int error = WriteAll(file_.fd(), held_);
  if (error == 0) {
    written_bytes_ += held_.size();
  } else if (const off_t end = ::lseek(file_.fd(), 0, SEEK_CUR); end >= 0) {
    // What did reach the file counts up to the last event that reached it whole, with room
    // left behind it for the end of track where bytes have already gone.
    const size_t reached = static_cast<size_t>(end) - written_bytes_;
    size_t whole = 0;
    for (size_t event_end : event_ends_) {
      if (event_end + kEndOfTrackEvent.size() > reached) break;
      whole = event_end;
    }
    written_bytes_ += whole;
  }
  held_.clear();
  event_ends_.clear();
  if (error != 0) Repair();
  return error;
}

// Cuts the file back to the whole events written before, ends the track there if that fits
// (it does after a full disk or the file size limit: the cut gives room back), and writes
// the length of the track as it stands. A step that fails leaves the steps after it undone;
// the run reports the failure that called for the repair.
void MidiFileCapture::Repair() {
  const int fd = file_.fd();
  // Cut short inside the header, the file is emptied: an empty file says no less.
  if (::ftruncate(fd, static_cast<off_t>(written_bytes_)) != 0 || written_bytes_ == 0) return;
  ::lseek(fd, static_cast<off_t>(written_bytes_), SEEK_SET);
  const std::string& end = kEndOfTrackEvent;
  if (::write(fd, end.data(), end.size()) == static_cast<ssize_t>(end.size())) {
    written_bytes_ += end.size();
  } else if (::ftruncate(fd, static_cast<off_t>(written_bytes_)) != 0) {
    return;
  }
  std::string length;
  AppendBigEndian(length, static_cast<uint32_t>(written_bytes_ - FileStart().size()), 4);
  WriteAt(fd, length, kTrackLengthOffset);
}

// Writes the rest and closes the file; returns 0 or the errno of the first failure.
int MidiFileCapture::Complete() {
  parser_.Finish();
  Append(std::max(clock_.NowMs(), last_time_ms_), kEndOfTrack);
  std::string length;
  AppendBigEndian(length, static_cast<uint32_t>(track_bytes_), 4);
  int error = Flush();
  if (error == 0) error = WriteAt(file_.fd(), length, kTrackLengthOffset);
  if (int close_error = file_.Close(); error == 0) error = close_error;
  return error;
}

std::string MidiFileCapture::InPlaceNote() const {
  return file_.rename_error() == 0 ? "" : RenameFailedNote(path_, file_.rename_error(), role_);
}

}  // namespace kelvane
