// The paced sender.
#include "mpu/sender.h"

#include <string>

#include "common/hex.h"
#include "common/stop.h"

namespace kelvane {
namespace {

uint16_t StatusAddress(const RunState& run) {
  return static_cast<uint16_t>(run.port_base + mpu401::kStatusOffset);
}

void Announce(RunState& run, std::string_view text) {
  if (!run.quiet_mode) run.Print("Sending " + std::string(text) + "...");
}

void SendByte(RunState& run, uint8_t byte) {
  WaitOutputReady(run);
  // The pause after the byte is counted from here: the write and the echo fall inside it.
  run.clock->MarkHandOver();
  run.port->Write(run.port_base, byte);
  if (!run.quiet_mode) run.Print(run.verbose_mode ? " " + FormatHex(byte) : ".");
  run.clock->DelayMs(kBytePauseMs);
}

}  // namespace

bool PortIsReady(RunState& run) {
  return (run.port->Read(StatusAddress(run)) & mpu401::kOutputBusy) == 0;
}

void WaitOutputReady(RunState& run) {
  const uint64_t start_ms = run.clock->NowMs();
  while (!PortIsReady(run)) {
    if (run.clock->NowMs() - start_ms >= kOutputReadyLimitMs) {
      throw RunStop(kExitInterfaceFailure, "ERROR: MPU-401 not responding.");
    }
    run.clock->DelayMs(kBytePauseMs);
  }
}

void SendHexText(RunState& run, std::string_view text) {
  bool high_nibble = true;
  uint8_t byte = 0;
  for (char c : text) {
    int digit = HexDigitValue(c);
    if (digit < 0) continue;
    if (high_nibble) {
      byte = static_cast<uint8_t>(digit << 4);
      high_nibble = false;
    } else {
      SendByte(run, static_cast<uint8_t>(byte | digit));
      high_nibble = true;
    }
  }
  // A last high digit without its partner is dropped.
  if (!run.quiet_mode) run.PrintLine();
}

void SendMessage(RunState& run, std::string_view data, std::string_view description) {
  if (!run.pending_data.empty()) {
    // Taken out first, so that a stop in the middle cannot send it twice.
    std::string pending = std::move(run.pending_data);
    run.pending_data.clear();
    Announce(run, pending);
    SendHexText(run, pending);
  }
  if (data.empty()) return;
  Announce(run, description);
  SendHexText(run, data);
}

}  // namespace kelvane
