// The pause commands and their scope.
#include "commands/pauses.h"

#include "common/hex.h"
#include "mpu/sender.h"

namespace kelvane {
namespace {

// The value in hex, up to `limit`, as DELAY reads its own; else the warning and nothing.
std::optional<uint32_t> PauseValue(RunState& run, const Command& command, const CommandCall& call,
                                   uint32_t limit) {
  const std::optional<uint16_t> value = ParseHexValue(call.value1);
  if (!value || *value > limit) {
    WarnInvalidValue(run, command, call.value1);
    return std::nullopt;
  }
  return *value;
}

// Sets one of the pauses to `value`, once the raw data given before it has left.
void Set(RunState& run, uint32_t Pauses::*setting, uint32_t value) {
  SendMessage(run, "", "");
  const Pauses before = run.pauses;
  run.pauses.*setting = value;
  if (run.pauses != before) ShowPauses(run);
}

}  // namespace

void SetBytePause(RunState& run, const Command& command, const CommandCall& call) {
  if (std::optional<uint32_t> ms = PauseValue(run, command, call, kBytePauseLimitMs)) {
    Set(run, &Pauses::byte_us, *ms * 1000);
  }
}

void SetMessagePause(RunState& run, const Command& command, const CommandCall& call) {
  if (std::optional<uint32_t> ms = PauseValue(run, command, call, kMessagePauseLimitMs)) {
    Set(run, &Pauses::message_ms, *ms);
  }
}

void SetChunk(RunState& run, const Command& command, const CommandCall& call) {
  if (std::optional<uint32_t> bytes = PauseValue(run, command, call, kChunkLimitBytes)) {
    Set(run, &Pauses::chunk_bytes, *bytes);
  }
}

void SetChunkPause(RunState& run, const Command& command, const CommandCall& call) {
  if (std::optional<uint32_t> ms = PauseValue(run, command, call, kChunkPauseLimitMs)) {
    Set(run, &Pauses::chunk_pause_ms, *ms);
  }
}

void PauseScope::End() {
  if (run_.pauses == outer_) return;
  SendMessage(run_, "", "");
  run_.pauses = outer_;
  ShowPauses(run_);
}

}  // namespace kelvane
