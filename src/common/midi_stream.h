// The message seam: the bytes sent to the synthesizer, split into the MIDI messages they
// make, for outputs that take messages rather than bytes (a sequencer port, a MIDI file,
// a system's message API). Every byte reaches the sink once, in order, so that the messages
// replay exactly the bytes sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

// Where a part of a system exclusive message stands in it.
enum class SysExPart {
  kWhole,   // F0 ... F7
  kFirst,   // F0 ..., more to come
  kMiddle,  // neither end
  kLast,    // ... F7
};

// Takes the messages the parser finds, each as soon as it is complete.
class MidiMessageSink {
 public:
  virtual ~MidiMessageSink() = default;
  // A channel message with its status byte, also when running status left it out (unless
  // the parser hands such messages on as sent), or a
  // defined system common or real-time message: one to three bytes.
  virtual void ShortMessage(std::string_view bytes, uint64_t time_ms) = 0;
  // A system exclusive message, whole or one part of it, in order. A message that a status
  // byte, a real-time byte or the end of the run cuts short gets no last part: the bytes
  // not yet handed on, and any after them, are escapes.
  virtual void SysEx(std::string_view bytes, SysExPart part, uint64_t time_ms) = 0;
  // Bytes that make no message (a data byte without a status, a message cut short, F4, F5,
  // F9, FD), to go out as they are.
  virtual void Escape(std::string_view bytes, uint64_t time_ms) = 0;
};

// Takes the bytes one at a time and hands each message on to the sink as soon as it is
// complete; `time_ms` is when the byte was sent, and a message's time is its first byte's.
// Holds at most the one message in progress, or with `sysex_part_bytes` (0: no limit) at
// most that much of a system exclusive message, which then goes on in parts.
// A real-time byte inside a message goes on at once; the message's bytes before and after
// it are then escapes, so that the order stays as sent.
class MidiStreamParser {
 public:
  // How a channel message under running status reaches the sink.
  enum class RunningStatus {
    kWritten,  // with its status byte put in front, as a message of its own
    kAsSent,   // as its data bytes alone, as they were sent
  };
  explicit MidiStreamParser(MidiMessageSink& sink, size_t sysex_part_bytes = 0,
                            RunningStatus running_status = RunningStatus::kWritten)
      : sink_(sink),
        sysex_part_bytes_(sysex_part_bytes),
        running_status_as_sent_(running_status == RunningStatus::kAsSent) {}

  void Put(uint8_t byte, uint64_t time_ms);
  // Hands on a message left incomplete, as an escape.
  void Finish();

 private:
  void PutStatus(uint8_t byte, uint64_t time_ms);
  void PutData(uint8_t byte, uint64_t time_ms);
  void Hold(uint8_t byte, uint64_t time_ms);
  void HandOnSysExPart();
  void Complete();
  void FlushHeld();
  void Reset();

  MidiMessageSink& sink_;
  size_t sysex_part_bytes_;
  bool running_status_as_sent_;
  uint8_t running_status_ = 0;   // the channel status a data byte may continue; 0: none
  uint8_t status_ = 0;           // status of the message in progress; 0: none
  bool status_implied_ = false;  // the message in progress began under running status
  bool split_ = false;           // part of the message in progress already went out as an escape
  bool sysex_begun_ = false;     // a part of the system exclusive in progress went out
  int data_needed_ = 0;          // data bytes still to come (not counted for SysEx)
  std::string held_;             // bytes of the message in progress not yet handed on
  uint64_t held_time_ms_ = 0;    // when the first held byte was sent
};

}  // namespace kelvane
