// Taking in what the synthesizer sends.
#include "mpu/receiver.h"

#include <algorithm>

#include "common/stop.h"
#include "mpu/registers.h"
#include "mpu/sender.h"

namespace kelvane {
namespace {

constexpr uint8_t kClock = 0xF8;
constexpr uint8_t kActiveSensing = 0xFE;

bool InputWaiting(RunState& run) {
  return (run.port->Read(mpu401::StatusAddress(run.port_base)) & mpu401::kInputEmpty) == 0;
}

}  // namespace

void Receiver::Poll(RunState& run) {
  // Bounded, so that an interface whose status always reads "input waiting" cannot hold
  // the run here.
  for (size_t read = 0; read < kBytesPerPoll && InputWaiting(run); ++read) {
    const uint8_t byte = run.port->Read(run.port_base);
    if (ring_size_ == ring_.size()) {
      ++lost_;
      continue;
    }
    ring_[(ring_start_ + ring_size_++) % ring_.size()] = byte;
  }
}

void Receiver::TakeIn(RunState& run) {
  Poll(run);
  while (ring_size_ > 0) {
    const uint8_t byte = ring_[ring_start_];
    ring_start_ = (ring_start_ + 1) % ring_.size();
    --ring_size_;
    // Kept or not, they do not count as something that came: a keyboard's active sensing
    // or a sequencer's clock does not keep a receiving run from ending.
    const bool beat = byte == kClock || byte == kActiveSensing;
    if (beat && !keep_all_) continue;
    if (!beat) last_byte_ms_ = run.clock->NowMs();
    if (on_byte_) on_byte_(byte);
    Frame(byte);
  }
  if (lost_ > 0) {
    const uint64_t lost = lost_;
    lost_ = 0;
    run.Warn("Input overflow: " + std::to_string(lost) + " bytes received were lost");
  }
}

// SysEx messages whole; any other status byte but a real-time one ends a message in
// progress, which is then dropped.
void Receiver::Frame(uint8_t byte) {
  if (byte >= 0xF8) return;
  if (byte == 0xF0) {
    message_.assign(1, byte);
    in_sysex_ = true;
    too_long_ = false;
    return;
  }
  if (!in_sysex_) return;
  if (byte >= 0x80 && byte != 0xF7) {
    in_sysex_ = false;
    return;
  }
  if (message_.size() < kMessageLimit) {
    message_.push_back(byte);
  } else {
    too_long_ = true;
  }
  if (byte != 0xF7) return;
  in_sysex_ = false;
  if (too_long_) return;
  if (messages_.size() == kMessagesKept) messages_.pop_front();
  messages_.push_back(std::move(message_));
  message_.clear();
}

std::optional<std::vector<uint8_t>> Receiver::TakeMessage(
    const std::function<bool(std::span<const uint8_t>)>& matches) {
  const auto found = std::find_if(messages_.begin(), messages_.end(),
                                  [&](const std::vector<uint8_t>& m) { return matches(m); });
  if (found == messages_.end()) return std::nullopt;
  std::vector<uint8_t> message = std::move(*found);
  messages_.erase(messages_.begin(), found + 1);
  return message;
}

void TakeInput(RunState& run) {
  if (run.receiver) run.receiver->TakeIn(run);
}

std::optional<std::vector<uint8_t>> RequestAnswer(
    RunState& run, std::span<const uint8_t> request, std::string_view description,
    const std::function<bool(std::span<const uint8_t>)>& matches) {
  RunInput& receiver = *run.receiver;
  // What came before the request cannot be its answer.
  receiver.TakeIn(run);
  receiver.DropMessages();
  SendBytes(run, request, description);
  const uint64_t deadline_ms = run.clock->NowMs() + run.answer_timeout_ms;
  while (true) {
    receiver.TakeIn(run);
    if (std::optional<std::vector<uint8_t>> answer = receiver.TakeMessage(matches)) return answer;
    const uint64_t now_ms = run.clock->NowMs();
    if (now_ms >= deadline_ms) return std::nullopt;
    run.clock->AwaitInput(kInputPollMs, static_cast<uint32_t>(deadline_ms - now_ms));
  }
}

void ReceiveUntilQuiet(RunState& run) {
  RunInput& receiver = *run.receiver;
  uint64_t quiet_since_ms = run.clock->NowMs();
  while (true) {
    receiver.TakeIn(run);
    if (receiver.last_byte_ms())
      quiet_since_ms = std::max(quiet_since_ms, *receiver.last_byte_ms());
    const uint64_t quiet_ms = run.clock->NowMs() - quiet_since_ms;
    if (quiet_ms >= run.answer_timeout_ms) return;
    run.clock->AwaitInput(kInputPollMs, static_cast<uint32_t>(run.answer_timeout_ms - quiet_ms));
  }
}

void ReceiveUntilBreak(RunState& run) {
  while (true) {
    run.receiver->TakeIn(run);
    run.clock->AwaitInput(kInputPollMs, kAnswerTimeoutLimitMs);
  }
}

}  // namespace kelvane
