// SysEx files as items: system-exclusive messages, read and checked whole, then sent one by
// one from what was checked.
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

// Checks a SysEx file fed in pieces: one or more messages F0, data bytes 00 to 7F, F7, and
// nothing else.
class SysExScanner {
 public:
  void Feed(std::span<const uint8_t> piece);
  // After the last piece: what is wrong ("byte 12 is 80", "ends inside a message", "no
  // message"), or nothing for a valid file.
  std::optional<std::string> Fault() const;
  size_t messages() const { return messages_; }

 private:
  uint64_t offset_ = 0;
  bool inside_ = false;
  size_t messages_ = 0;
  std::optional<std::string> fault_;
};

// Announces the file as a script is announced, checks it whole, then sends each message as
// "SYSEX MESSAGE n OF count"; a file that fails the check sends nothing and warns.
void RunSysExFile(RunState& run, const std::string& path);

}  // namespace kelvane
