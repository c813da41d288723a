// Reverb and chorus commands.
#include "commands/effects.h"

#include "common/hex.h"
#include "mpu/sender.h"

namespace kelvane {

// A value that DataByteOrWarn turns down ends the command unsent. The row gives only the last
// address byte: 02 makes 02 01 02, the reverb time.
void SetEffectParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<uint8_t> value = DataByteOrWarn(run, command, call.value1);
  if (!value) return;
  SendCommandMessage(
      run, "F0 43 10 4C 02 01 " + FormatHex(command.address) + " " + FormatHex(*value) + " F7",
      std::string(command.description) + call.value1);
}

}  // namespace kelvane
