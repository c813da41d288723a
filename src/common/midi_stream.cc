// The MIDI byte stream parser behind the outputs that take messages.
#include "common/midi_stream.h"

#include <utility>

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

// The system common and real-time status bytes that MIDI leaves undefined.
bool IsUndefined(uint8_t status) {
  return status == 0xF4 || status == 0xF5 || status == 0xF9 || status == 0xFD;
}

std::string_view OneByte(const uint8_t& byte) {
  return std::string_view(reinterpret_cast<const char*>(&byte), 1);
}

}  // namespace

void MidiStreamParser::Put(uint8_t byte, uint64_t time_ms) {
  if (byte >= kFirstRealTime) {
    // Real-time bytes may stand between the bytes of any message; the message goes on.
    FlushHeld();
    if (IsUndefined(byte)) {
      sink_.Escape(OneByte(byte), time_ms);
    } else {
      sink_.ShortMessage(OneByte(byte), time_ms);
    }
  } else if (byte & 0x80) {
    PutStatus(byte, time_ms);
  } else {
    PutData(byte, time_ms);
  }
}

void MidiStreamParser::PutStatus(uint8_t byte, uint64_t time_ms) {
  if (status_ == kSysExStart && byte == kSysExEnd) {
    Hold(byte, time_ms);
    Complete();
    return;
  }
  // Any other status byte ends the message in progress, complete or not.
  FlushHeld();
  Reset();
  running_status_ = byte < 0xF0 ? byte : 0;
  if (byte == kSysExEnd) {  // an end with no start
    sink_.Escape(OneByte(byte), time_ms);
    return;
  }
  status_ = byte;
  data_needed_ = byte == kSysExStart ? 0 : DataLength(byte);
  Hold(byte, time_ms);
  if (byte != kSysExStart && data_needed_ == 0) Complete();
}

void MidiStreamParser::PutData(uint8_t byte, uint64_t time_ms) {
  if (status_ == 0) {
    if (running_status_ == 0) {  // a data byte that belongs to no message
      sink_.Escape(OneByte(byte), time_ms);
      return;
    }
    status_ = running_status_;
    status_implied_ = true;
    data_needed_ = DataLength(status_);
  }
  Hold(byte, time_ms);
  if (status_ == kSysExStart) {
    if (sysex_part_bytes_ != 0 && held_.size() >= sysex_part_bytes_) HandOnSysExPart();
  } else if (--data_needed_ == 0) {
    Complete();
  }
}

void MidiStreamParser::Hold(uint8_t byte, uint64_t time_ms) {
  if (held_.empty()) held_time_ms_ = time_ms;
  held_.push_back(static_cast<char>(byte));
}

// Each hand-on takes the held bytes first, so that a sink that throws leaves nothing held to
// go out a second time from Finish.
void MidiStreamParser::HandOnSysExPart() {
  if (split_) return FlushHeld();
  const SysExPart part = sysex_begun_ ? SysExPart::kMiddle : SysExPart::kFirst;
  sysex_begun_ = true;
  const std::string bytes = std::exchange(held_, {});
  sink_.SysEx(bytes, part, held_time_ms_);
}

void MidiStreamParser::Complete() {
  const std::string bytes = std::exchange(held_, {});
  const uint64_t time_ms = held_time_ms_;
  const uint8_t status = status_;
  const bool escape = split_ || IsUndefined(status_);
  const bool implied = status_implied_;
  const bool begun = sysex_begun_;
  Reset();
  if (escape) {
    sink_.Escape(bytes, time_ms);
  } else if (status == kSysExStart) {
    sink_.SysEx(bytes, begun ? SysExPart::kLast : SysExPart::kWhole, time_ms);
  } else if (implied && !running_status_as_sent_) {
    sink_.ShortMessage(std::string(1, static_cast<char>(status)) + bytes, time_ms);
  } else {
    sink_.ShortMessage(bytes, time_ms);
  }
}

void MidiStreamParser::FlushHeld() {
  if (held_.empty()) return;
  split_ = true;
  const std::string bytes = std::exchange(held_, {});
  sink_.Escape(bytes, held_time_ms_);
}

void MidiStreamParser::Finish() {
  FlushHeld();
  Reset();
}

void MidiStreamParser::Reset() {
  status_ = 0;
  status_implied_ = false;
  split_ = false;
  sysex_begun_ = false;
  data_needed_ = 0;
  held_.clear();
}

}  // namespace kelvane
