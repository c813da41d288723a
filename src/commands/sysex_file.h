// Byte files (.syx) as items: any MIDI byte stream (SysEx, channel, system common and
// real-time messages, running status), read and checked whole, then sent message by message
// from what was checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/run_state.h"

namespace kelvane {

// Larger files are refused (bytes).
inline constexpr uint64_t kMaxSysExFileBytes = 1 << 20;

// True for a file name (as found) that ends in ".syx", in any case.
bool IsSysExFileName(const std::string& path);

// A byte file's messages, one at a time, exactly as they stand: a message is a status byte
// with its data bytes (or, under running status, the data bytes alone), a SysEx from F0 to
// F7, or a real-time byte between messages; a real-time byte inside a message is part of it.
class ByteStreamMessages {
 public:
  explicit ByteStreamMessages(std::span<const uint8_t> bytes) : rest_(bytes) {}
  // The next message; empty at the end, or where the stream holds no MIDI (see fault()), or
  // where the last message breaks off (see tail()).
  std::span<const uint8_t> Next();
  // What makes the bytes no well-formed MIDI stream: "byte 12 is 3Ch" (a data byte with no
  // status byte before it in force), "byte 7 is F4h" (F4, F5, F9, FD: undefined), "byte 3 is
  // 90h" (a status byte that cuts a message short), "byte 0 is F7h" (an end without a start).
  const std::optional<std::string>& fault() const { return fault_; }
  // The bytes of a last message that the end of the file cut short (none: 0).
  size_t tail() const { return tail_; }

 private:
  std::span<const uint8_t> rest_;
  uint64_t offset_ = 0;
  uint8_t running_ = 0;
  std::optional<std::string> fault_;
  size_t tail_ = 0;
};

// What a whole byte file holds: its whole messages, or the fault that refuses it.
struct ByteFileCheck {
  std::optional<std::string> fault;  // also "no message" for an empty file
  size_t messages = 0;
  size_t tail = 0;  // bytes of a last message cut short
};
ByteFileCheck CheckByteFile(std::span<const uint8_t> bytes);

// Announces the file as a script is announced, checks it whole, then sends each message as
// "SYSEX MESSAGE n OF count" (another message as "MESSAGE n OF count"); a file that fails
// the check sends nothing and warns, and a cut last message is left out with a warning.
void RunSysExFile(RunState& run, const std::string& path);

}  // namespace kelvane
