// Splits the bytes sent to the synthesizer into the events of a Standard MIDI File, so that
// the file replays exactly those bytes, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kelvane {

struct MidiEvent {
  enum class Kind {
    kChannel,  // a channel message with its status byte, also when running status left it out
    kSysEx,    // F0 ... F7, whole
    kEscape,   // bytes to replay as they are: system common, real-time, and every byte that
               // does not belong to a complete message
  };
  uint64_t time_ms;  // when the event's first byte was sent
  Kind kind;
  std::string bytes;
  bool operator==(const MidiEvent&) const = default;
};

// Takes the bytes one at a time and hands on each event as soon as it is complete.
// Holds at most the one message in progress.
class MidiStreamParser {
 public:
  using EventHandler = std::function<void(const MidiEvent&)>;
  explicit MidiStreamParser(EventHandler on_event) : on_event_(std::move(on_event)) {}

  void Put(uint8_t byte, uint64_t time_ms);
  // Hands on a message left incomplete, as an escape.
  void Finish();

 private:
  void PutStatus(uint8_t byte, uint64_t time_ms);
  void PutData(uint8_t byte, uint64_t time_ms);
  void Complete();
  void FlushHeld();
  void Emit(MidiEvent::Kind kind, std::string bytes, uint64_t time_ms);
  void Reset();

  EventHandler on_event_;
  uint8_t running_status_ = 0;   // the channel status a data byte may continue; 0: none
  uint8_t status_ = 0;           // status of the message in progress; 0: none
  bool status_implied_ = false;  // the message in progress began under running status
  bool split_ = false;           // part of the message in progress already went out as an escape
  int data_needed_ = 0;          // data bytes still to come (not counted for SysEx)
  std::string held_;             // bytes of the message in progress not yet handed on
  uint64_t held_time_ms_ = 0;    // when the first held byte was sent
};

}  // namespace kelvane
