// What the commands share.
#include "commands/command.h"

#include "common/hex.h"
#include "mpu/sender.h"

namespace kelvane {

std::optional<uint8_t> DataByteOrWarn(RunState& run, std::string_view name,
                                      std::string_view value) {
  if (std::optional<uint8_t> byte = ParseDataByte(value)) return byte;
  run.Warn("Invalid value for " + std::string(name) + ": " + std::string(value));
  return std::nullopt;
}

void SendNamedMessage(RunState& run, const Command& command, const CommandCall& call) {
  if (const NamedMessage* message = FindByName(command.names, call.value1)) {
    SendMessage(run, message->data, message->description);
  } else {
    run.Warn(std::string(command.warning) + call.value1);
  }
}

}  // namespace kelvane
