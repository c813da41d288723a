// The reset: command 0xFF, wait for the acknowledge 0xFE, then command 0x3F.
#include "mpu/reset.h"

#include <utility>

#include "mpu/receiver.h"
#include "mpu/registers.h"

namespace kelvane {
namespace {

bool InputEmpty(RunState& run) {
  const uint16_t status = mpu401::StatusAddress(run.port_base);
  return (run.port->Read(status) & mpu401::kInputEmpty) != 0;
}

// Reads until the acknowledge; false when it does not come.
bool AwaitAcknowledge(RunState& run) {
  int empty_polls = 0;
  int foreign_bytes = 0;
  while (true) {
    while (InputEmpty(run)) {
      run.clock->DelayMs(kAcknowledgePollMs);
      run.Print(".");
      if (++empty_polls > kEmptyPollLimit) return false;
    }
    // Bytes other than the acknowledge (MIDI input, say) are read and dropped.
    if (run.port->Read(run.port_base) == mpu401::kAcknowledge) return true;
    if (++foreign_bytes >= kForeignByteLimit) return false;
  }
}

}  // namespace

void ResetToUartMode(RunState& run) {
  // The acknowledge is the reset's own: the input is not taken in until UART mode is on.
  struct InputAside {
    RunState& run;
    RunInput* receiver = std::exchange(run.receiver, nullptr);
    ~InputAside() { run.receiver = receiver; }
  } input_aside{run};
  if (!run.quiet_mode) run.Print("Resetting MPU-401...");
  // Commands go to the register at once, without waiting for status bit 6.
  run.port->Write(mpu401::StatusAddress(run.port_base), mpu401::kResetCommand);
  if (!AwaitAcknowledge(run))
    run.WarnAboutInterface("No response from MPU-401 (possibly clone card?)");
  if (!run.quiet_mode) {
    run.PrintLine();
    run.PrintLine("Enabling UART mode...");
  }
  run.port->Write(mpu401::StatusAddress(run.port_base), mpu401::kUartModeCommand);
  run.clock->DelayMs(kUartSettleMs);
}

}  // namespace kelvane
