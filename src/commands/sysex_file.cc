// SysEx files.
#include "commands/sysex_file.h"

#include <algorithm>
#include <vector>

#include "commands/command.h"
#include "common/hex.h"
#include "common/text.h"
#include "mpu/sender.h"

namespace kelvane {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

}  // namespace

bool IsSysExFileName(const std::string& path) { return EndsWithIgnoringCase(path, ".syx"); }

void SysExScanner::Feed(std::span<const uint8_t> piece) {
  for (uint8_t byte : piece) {
    if (fault_) return;
    const bool fits = inside_ ? byte < 0x80 || byte == kSysExEnd : byte == kSysExStart;
    if (!fits) {
      fault_ = "byte " + std::to_string(offset_) + " is " + FormatHex(byte);
      return;
    }
    if (byte == kSysExStart) inside_ = true;
    if (byte == kSysExEnd) inside_ = false, ++messages_;
    ++offset_;
  }
}

std::optional<std::string> SysExScanner::Fault() const {
  if (fault_) return fault_;
  if (inside_) return "ends inside a message";
  if (messages_ == 0) return "no message";
  return std::nullopt;
}

void RunSysExFile(RunState& run, const std::string& path) {
  AnnounceFile(run, path);

  // Read once: what is sent is what was checked, whatever happens to the file meanwhile.
  const std::optional<std::vector<uint8_t>> bytes = run.files.ReadWhole(path, kMaxSysExFileBytes);
  if (!bytes) {
    run.Warn("SysEx file too large: " + path);
    return;
  }
  SysExScanner scanner;
  scanner.Feed(*bytes);
  if (const std::optional<std::string> fault = scanner.Fault()) {
    run.Warn("Invalid SysEx file " + path + ": " + *fault);
    return;
  }
  const std::string count = std::to_string(scanner.messages());
  std::span<const uint8_t> rest(*bytes);
  for (size_t n = 1; n <= scanner.messages(); ++n) {
    const size_t length =
        static_cast<size_t>(std::find(rest.begin(), rest.end(), kSysExEnd) - rest.begin()) + 1;
    SendBytes(run, rest.first(length), "SYSEX MESSAGE " + std::to_string(n) + " OF " + count,
              "message " + std::to_string(n) + " of " + path);
    rest = rest.subspan(length);
  }
}

}  // namespace kelvane
