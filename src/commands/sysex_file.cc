// SysEx files.
#include "commands/sysex_file.h"

#include <algorithm>

#include "commands/command.h"
#include "common/hex.h"
#include "common/text.h"
#include "mpu/sender.h"
#include "platform/byte_file.h"

namespace kelvane {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

// Hands out the bytes of one message after another, a piece of the file at a time.
class MessagePieces {
 public:
  explicit MessagePieces(ByteFile& file) : file_(file) {}
  void NextMessage() { ended_ = false; }
  // The next bytes of the current message, up to and including its F7; empty at its end.
  std::span<const uint8_t> Next() {
    if (ended_) return {};
    if (piece_.empty()) piece_ = file_.Next();
    const auto end = std::find(piece_.begin(), piece_.end(), kSysExEnd);
    ended_ = end != piece_.end();
    const size_t length = static_cast<size_t>(end - piece_.begin()) + (ended_ ? 1 : 0);
    const std::span<const uint8_t> bytes = piece_.first(length);
    piece_ = piece_.subspan(length);
    return bytes;
  }

 private:
  ByteFile& file_;
  std::span<const uint8_t> piece_;
  bool ended_ = false;
};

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

  ByteFile file(path);
  if (file.size() > kMaxSysExFileBytes) {
    file.Close();
    run.Warn("SysEx file too large: " + path);
    return;
  }
  SysExScanner scanner;
  for (std::span<const uint8_t> piece = file.Next(); !piece.empty(); piece = file.Next()) {
    scanner.Feed(piece);
  }
  if (const std::optional<std::string> fault = scanner.Fault()) {
    file.Close();
    run.Warn("Invalid SysEx file " + path + ": " + *fault);
    return;
  }
  file.Rewind();
  MessagePieces pieces(file);
  const std::string count = std::to_string(scanner.messages());
  for (size_t n = 1; n <= scanner.messages(); ++n) {
    pieces.NextMessage();
    SendBytesInPieces(run, "SYSEX MESSAGE " + std::to_string(n) + " OF " + count,
                      [&pieces] { return pieces.Next(); });
  }
  file.Close();
}

}  // namespace kelvane
