// Byte files.
#include "commands/sysex_file.h"

#include <vector>

#include "commands/command.h"
#include "common/hex.h"
#include "common/text.h"
#include "mpu/sender.h"

namespace kelvane {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

// F9 and FD fall in this range too, so callers test IsUndefined first.
bool IsRealTime(uint8_t byte) { return byte >= 0xF8; }
bool IsUndefined(uint8_t byte) {
  return byte == 0xF4 || byte == 0xF5 || byte == 0xF9 || byte == 0xFD;
}

// The data bytes a status byte takes (a SysEx: until its end).
size_t DataBytes(uint8_t status) {
  // The mask picks C0 to DF: D3 & E0 is C0, so one data byte; 90 & E0 is 80, so two.
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 1 : 2;
  if (status == 0xF1 || status == 0xF3) return 1;
  if (status == 0xF2) return 2;
  return 0;
}

}  // namespace

bool IsSysExFileName(const std::string& path) { return EndsWithIgnoringCase(path, ".syx"); }

std::span<const uint8_t> ByteStreamMessages::Next() {
  if (rest_.empty() || fault_) return {};
  const auto fail = [this](size_t at, uint8_t byte) {
    // offset_ counts the bytes already handed out, at those within this message: in C0 01 B0 07 C0
    // 01 the second C0 is byte 2 + 2 = 4.
    fault_ = "byte " + std::to_string(offset_ + at) + " is " + FormatHex(byte) + "h";
    return std::span<const uint8_t>();
  };
  const uint8_t first = rest_[0];
  if (IsUndefined(first)) return fail(0, first);
  size_t length = 1;
  if (!IsRealTime(first)) {
    if ((first < 0x80 && running_ == 0) || first == kSysExEnd) return fail(0, first);
    const uint8_t status = first < 0x80 ? running_ : first;
    // Only a channel status stays in force; F0 to F6 clear it, so F0 F7 00 fails at byte 2.
    // Real-time bytes skip this block and leave it alone.
    if (first >= 0x80) running_ = status < 0xF0 ? status : 0;
    const bool sysex = status == kSysExStart;
    // Data bytes still to come; under running status the first is here already.
    size_t wanted = sysex ? SIZE_MAX : DataBytes(status) - (first < 0x80 ? 1 : 0);
    // Already complete: F6, which takes no data, or a lone data byte running under C0 (1 - 1 = 0).
    bool ended = !sysex && wanted == 0;
    while (!ended && length < rest_.size()) {
      const uint8_t byte = rest_[length];
      if (IsUndefined(byte)) return fail(length, byte);
      if (IsRealTime(byte)) {
        // Counted in the length but not against wanted: 90 3C F8 40 is one message of four bytes.
        ++length;
        continue;
      }
      if (byte >= 0x80 && !(sysex && byte == kSysExEnd)) return fail(length, byte);  // cut
      ++length;
      ended = sysex ? byte == kSysExEnd : --wanted == 0;
    }
    if (!ended) {  // the end of the file cut it short
      // A cut is no fault, so the messages before it still count. Emptying rest_ keeps later calls
      // at the end.
      tail_ = length;
      rest_ = {};
      return {};
    }
  }
  const std::span<const uint8_t> message = rest_.first(length);
  rest_ = rest_.subspan(length);
  offset_ += length;
  return message;
}

ByteFileCheck CheckByteFile(std::span<const uint8_t> bytes) {
  ByteFileCheck check;
  // Next() would return empty with no fault here, and the file would pass as good.
  if (bytes.empty()) {
    check.fault = "no message";
    return check;
  }
  ByteStreamMessages messages(bytes);
  while (!messages.Next().empty()) ++check.messages;
  // Both are settled only once Next() has returned empty. B0 07 alone gives no fault, 0 messages
  // and a tail of 2.
  check.fault = messages.fault();
  check.tail = messages.tail();
  return check;
}

void RunSysExFile(RunState& run, const std::string& path) {
  AnnounceFile(run, path);

  // Read once: what is sent is what was checked, whatever happens to the file meanwhile.
  const std::optional<std::vector<uint8_t>> bytes = run.files.ReadWhole(path, kMaxSysExFileBytes);
  if (!bytes) {
    run.Warn("SysEx file too large: " + path);
    return;
  }
  const ByteFileCheck check = CheckByteFile(*bytes);
  if (check.fault) {
    run.Warn("Invalid SysEx file " + path + ": " + *check.fault);
    return;
  }
  const std::string count = std::to_string(check.messages);
  // The check used up its own splitter, so sending starts a new one over the same bytes. Stopping
  // at check.messages keeps message non-empty, as message[0] needs.
  ByteStreamMessages messages(*bytes);
  for (size_t n = 1; n <= check.messages; ++n) {
    const std::span<const uint8_t> message = messages.Next();
    SendBytes(run, message,
              std::string(message[0] == kSysExStart ? "SYSEX " : "") + "MESSAGE " +
                  std::to_string(n) + " OF " + count,
              "message " + std::to_string(n) + " of " + path);
  }
  // Comes after the whole messages have gone out, and is the only output besides the announcement
  // when there were none.
  if (check.tail > 0) {
    run.Warn(path + " ends inside a message: its last " + std::to_string(check.tail) +
             " bytes not sent");
  }
}

}  // namespace kelvane
