// The MIDI byte stream parser behind the MIDI file capture.
#include "common/midi_stream.h"

namespace kelvane {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kFirstRealTime = 0xF8;

// Data bytes that follow a channel or system common status byte.
int DataLength(uint8_t status) {
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 1 : 2;  // Cx, Dx take one
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 1;
    case 0xF2:  // song position
      return 2;
    default:  // tune request, and the undefined F4 and F5
      return 0;
  }
}

}  // namespace

void MidiStreamParser::Put(uint8_t byte, uint64_t time_ms) {
  if (byte >= kFirstRealTime) {
    // Real-time bytes may stand between the bytes of any message; the message goes on.
    FlushHeld();
    Emit(MidiEvent::Kind::kEscape, std::string(1, static_cast<char>(byte)), time_ms);
  } else if (byte & 0x80) {
    PutStatus(byte, time_ms);
  } else {
    PutData(byte, time_ms);
  }
}

void MidiStreamParser::PutStatus(uint8_t byte, uint64_t time_ms) {
  if (status_ == kSysExStart && byte == kSysExEnd) {
    if (held_.empty()) held_time_ms_ = time_ms;
    held_.push_back(static_cast<char>(byte));
    Complete();
    return;
  }
  // Any other status byte ends the message in progress, complete or not.
  FlushHeld();
  Reset();
  running_status_ = byte < 0xF0 ? byte : 0;
  if (byte == kSysExEnd) {  // an end with no start
    Emit(MidiEvent::Kind::kEscape, std::string(1, static_cast<char>(byte)), time_ms);
    return;
  }
  status_ = byte;
  data_needed_ = byte == kSysExStart ? 0 : DataLength(byte);
  held_.assign(1, static_cast<char>(byte));
  held_time_ms_ = time_ms;
  if (byte != kSysExStart && data_needed_ == 0) Complete();
}

void MidiStreamParser::PutData(uint8_t byte, uint64_t time_ms) {
  if (status_ == 0) {
    if (running_status_ == 0) {  // a data byte that belongs to no message
      Emit(MidiEvent::Kind::kEscape, std::string(1, static_cast<char>(byte)), time_ms);
      return;
    }
    status_ = running_status_;
    status_implied_ = true;
    data_needed_ = DataLength(status_);
  }
  if (held_.empty()) held_time_ms_ = time_ms;
  held_.push_back(static_cast<char>(byte));
  if (status_ != kSysExStart && --data_needed_ == 0) Complete();
}

void MidiStreamParser::Complete() {
  if (split_ || (status_ >= 0xF0 && status_ != kSysExStart)) {
    Emit(MidiEvent::Kind::kEscape, std::move(held_), held_time_ms_);
  } else if (status_ == kSysExStart) {
    Emit(MidiEvent::Kind::kSysEx, std::move(held_), held_time_ms_);
  } else {
    std::string message = status_implied_ ? std::string(1, static_cast<char>(status_)) : "";
    Emit(MidiEvent::Kind::kChannel, message + held_, held_time_ms_);
  }
  Reset();
}

void MidiStreamParser::FlushHeld() {
  if (held_.empty()) return;
  Emit(MidiEvent::Kind::kEscape, std::move(held_), held_time_ms_);
  held_.clear();
  split_ = true;
}

void MidiStreamParser::Finish() {
  FlushHeld();
  Reset();
}

void MidiStreamParser::Emit(MidiEvent::Kind kind, std::string bytes, uint64_t time_ms) {
  on_event_(MidiEvent{.time_ms = time_ms, .kind = kind, .bytes = std::move(bytes)});
}

void MidiStreamParser::Reset() {
  status_ = 0;
  status_implied_ = false;
  split_ = false;
  data_needed_ = 0;
  held_.clear();
}

}  // namespace kelvane
