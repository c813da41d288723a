// The paced sender.
#include "mpu/sender.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/checksum.h"
#include "common/hex.h"
#include "common/stop.h"
#include "common/text.h"
#include "mpu/receiver.h"
#include "mpu/registers.h"

namespace kelvane {
namespace {

uint16_t StatusAddress(const RunState& run) { return mpu401::StatusAddress(run.port_base); }

void Announce(RunState& run, std::string_view text) {
  if (!run.quiet_mode) run.Print("Sending " + Printable(text) + "...");
}

// Sends the bytes of one message, each followed by its pause: within a message, after every
// chunk of bytes the chunk pause in place of the byte pause. A status byte (not a real-time
// one, nor the F7 that ends a system exclusive message) begins a message, so raw data of
// several messages counts each on its own.
class MessagePacer {
 public:
  explicit MessagePacer(RunState& run) : run_(run) {}
  void Send(uint8_t byte);

 private:
  RunState& run_;
  uint32_t in_message_ = 0;  // bytes of the message so far
};

void MessagePacer::Send(uint8_t byte) {
  WaitOutputReady(run_);
  // The pause after the byte is counted from here: the write and the echo fall inside it.
  run_.clock->MarkHandOver();
  run_.port->Write(run_.port_base, byte);
  run_.clock->MarkWritten();
  TakeInput(run_);  // an answer may begin while the request is still going out
  if (!run_.quiet_mode) {
    run_.Print(run_.verbose_mode ? std::string(" ").append(FormatHex(byte)) : ".");
  }
  if (byte >= 0x80 && byte < 0xF8 && byte != 0xF7) in_message_ = 0;
  ++in_message_;
  const Pauses& pauses = run_.pauses;
  const bool chunk_ends = pauses.chunk_bytes > 0 && in_message_ % pauses.chunk_bytes == 0;
  const uint32_t pause_us = chunk_ends ? pauses.chunk_pause_ms * 1000 : pauses.byte_us;
  // A break is seen at every byte: in the pause, or without one here.
  if (pause_us > 0) {
    run_.clock->PauseAfterByte(pause_us);
  } else {
    run_.clock->CheckBreak();
  }
}

void PauseAfterMessage(RunState& run) {
  if (run.pauses.message_ms > 0) run.clock->DelayMs(run.pauses.message_ms);
}

void EndLine(RunState& run) {
  if (!run.quiet_mode) run.PrintLine();
}

// Pending raw data leaves first, as a message of its own.
void SendPending(RunState& run) {
  if (run.pending_data.empty()) return;
  // Taken out first, so that a stop in the middle cannot send it twice.
  std::string pending = std::move(run.pending_data);
  run.pending_data.clear();
  Announce(run, pending);
  SendHexText(run, pending);
  PauseAfterMessage(run);
}

// A message in a warning or note: whole when short, else its start and end and its length.
std::string Shown(std::span<const uint8_t> message) {
  constexpr size_t kShownWhole = 32;
  constexpr size_t kShownStart = 16;
  if (message.size() <= kShownWhole) return FormatHexBytes(message);
  return FormatHexBytes(message.first(kShownStart)) + " ... " + FormatHexBytes(message.last(2)) +
         " (" + std::to_string(message.size()) + " bytes)";
}

void Note(RunState& run, const std::string& text) {
  if (run.verbose_mode && !run.quiet_mode) run.PrintLine(Printable(text));
}

// What becomes of a message whose checksum is wrong: in fix mode `checksum` is mended (and
// true returned); otherwise the warning, and false. `where` says which message: "in
// message 3 of dump.syx", "in F0 41 ...".
bool MendOrRefuse(RunState& run, const ChecksumCheck& check, uint8_t& checksum,
                  const std::string& where) {
  const std::string found = FormatHex(check.found) + "h";
  const std::string expected = FormatHex(check.expected) + "h";
  if (run.checksums == ChecksumMode::kFix) {
    checksum = check.expected;
    Note(run, "Checksum mended " + where + ": " + found + " to " + expected + ".");
    return true;
  }
  run.Warn("Bad checksum " + where + ": " + found + ", should be " + expected +
           " (not sent; --checksums=fix sends it mended)");
  return false;
}

// The whole system exclusive messages of pending raw data, checked before it leaves: a wrong
// one is taken out or mended. The text is written anew only when something changed.
void CheckPendingData(RunState& run) {
  if (run.checksums == ChecksumMode::kOff || run.pending_data.empty()) return;
  HexPairs pairs = PairHexDigits(run.pending_data);
  std::vector<uint8_t>& bytes = pairs.bytes;
  std::vector<uint8_t> kept;
  ChecksumFollower follower;
  size_t start = 0;  // of the message in progress
  size_t kept_up_to = 0;
  bool changed = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0xF0) start = i;
    const std::optional<ChecksumCheck> check = follower.Put(bytes[i]);
    if (!check || check->right()) continue;
    const std::span<const uint8_t> message(bytes.data() + start, i + 1 - start);
    changed = true;
    if (!MendOrRefuse(run, *check, bytes[i - 1], "in " + Shown(message))) {
      kept.insert(kept.end(), bytes.begin() + kept_up_to, bytes.begin() + start);
      kept_up_to = i + 1;
    }
  }
  if (follower.length() > 0) {
    Note(run,
         "Checksum not checked: " + Shown(std::span<const uint8_t>(bytes).last(follower.length())) +
             " leaves before its end.");
  }
  if (!changed) return;
  kept.insert(kept.end(), bytes.begin() + kept_up_to, bytes.end());
  run.pending_data = FormatHexBytes(kept);
  if (pairs.lone_digit) run.pending_data.append(" ").append(1, *pairs.lone_digit);
}

// Tells the run's observer, if any, that a message begins and how it ended.
class ObservedMessage {
 public:
  ObservedMessage(RunState& run, std::string_view text) : run_(run) {
    if (run_.observer) run_.observer->MessageBegins(run_, text);
  }
  ~ObservedMessage() {
    if (run_.observer) run_.observer->MessageEnds(run_, completed_);
  }
  ObservedMessage(const ObservedMessage&) = delete;
  ObservedMessage& operator=(const ObservedMessage&) = delete;
  void Completed() { completed_ = true; }

 private:
  RunState& run_;
  bool completed_ = false;
};

}  // namespace

std::string DescribePauses(const Pauses& pauses) {
  std::string text = "Pauses: " + FormatMilliseconds(pauses.byte_us) + " ms after each byte";
  if (pauses.chunk_bytes > 0) {
    text += " (" + std::to_string(pauses.chunk_pause_ms) + " ms after every " +
            (pauses.chunk_bytes == 1 ? "byte" : std::to_string(pauses.chunk_bytes) + " bytes") +
            " of a message)";
  }
  return text + ", " + std::to_string(pauses.message_ms) + " ms after each message.";
}

void ShowPauses(RunState& run) {
  if (run.verbose_mode && !run.quiet_mode) run.PrintLine(DescribePauses(run.pauses));
}

std::string FormatMilliseconds(uint32_t us) {
  std::string text = std::to_string(us / 1000);
  if (const uint32_t fraction = us % 1000; fraction != 0) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(fraction));
    std::string decimals(digits);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

bool PortIsReady(RunState& run) {
  return (run.port->Read(StatusAddress(run)) & mpu401::kOutputBusy) == 0;
}

void WaitOutputReady(RunState& run) {
  const uint64_t start_ms = run.clock->NowMs();
  while (!PortIsReady(run)) {
    if (run.clock->NowMs() - start_ms >= kOutputReadyLimitMs) {
      throw OutputFailure("ERROR: MPU-401 not responding.");
    }
    run.clock->DelayMs(kBusyPollMs);
  }
}

void SendHexText(RunState& run, std::string_view text) {
  // Byte by byte as the digits pair: raw data may be long.
  HexPairer pairer;
  MessagePacer pacer(run);
  for (char c : text) {
    if (std::optional<uint8_t> byte = pairer.Add(c)) pacer.Send(*byte);
  }
  EndLine(run);
  if (std::optional<char> digit = pairer.lone_digit()) {
    run.Warn("Incomplete byte not sent: " + std::string(1, *digit));
  }
}

void SendMessage(RunState& run, std::string_view data, std::string_view description) {
  CheckPendingData(run);
  ObservedMessage observed(run, data);
  SendPending(run);
  if (!data.empty()) {
    if (run.observer) run.observer->MessageBytes(PairHexDigits(data).bytes);
    Announce(run, description);
    SendHexText(run, data);
    PauseAfterMessage(run);
  }
  observed.Completed();
}

void SendBytes(RunState& run, std::span<const uint8_t> bytes, std::string_view description,
               std::string_view where) {
  std::vector<uint8_t> mended;
  if (run.checksums != ChecksumMode::kOff) {
    const std::string named = where.empty() ? "in " + Shown(bytes) : "in " + std::string(where);
    if (bytes.size() > kLongestCheckedMessage) {
      Note(run, "Checksum not checked " + named + ": longer than 1 MiB.");
    } else if (const std::optional<ChecksumCheck> check = CheckChecksum(bytes);
               check && !check->right()) {
      mended.assign(bytes.begin(), bytes.end());
      if (!MendOrRefuse(run, *check, mended[mended.size() - 2], named)) return;
      bytes = mended;
    }
  }
  bool given = false;  // one piece: all of it
  SendBytesInPieces(run, description, [&]() -> std::span<const uint8_t> {
    if (given) return {};
    given = true;
    return bytes;
  });
}

void SendBytesInPieces(RunState& run, std::string_view description,
                       const std::function<std::span<const uint8_t>()>& next_piece) {
  CheckPendingData(run);
  ObservedMessage observed(run, {});
  SendPending(run);
  Announce(run, description);
  MessagePacer pacer(run);
  for (std::span<const uint8_t> piece = next_piece(); !piece.empty(); piece = next_piece()) {
    if (run.observer) run.observer->MessageBytes(piece);
    for (uint8_t byte : piece) pacer.Send(byte);
  }
  EndLine(run);
  PauseAfterMessage(run);
  observed.Completed();
}

}  // namespace kelvane
