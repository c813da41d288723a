// Dispatch over the command tables, and what the commands share.
#include "commands/command.h"

#include "commands/effects.h"
#include "commands/system.h"
#include "common/hex.h"
#include "mpu/sender.h"

namespace kelvane {

bool RunCommand(RunState& run, const CommandCall& call) {
  return RunSystemCommand(run, call) || RunEffectCommand(run, call);
}

bool CheckMidiValue(RunState& run, std::string_view name, std::string_view value) {
  if (IsMidiDataValue(value)) return true;
  run.Warn("Invalid value for " + std::string(name) + ": " + std::string(value));
  return false;
}

void SendValueMessage(RunState& run, const ValueMessage& message, const CommandCall& call) {
  if (!CheckMidiValue(run, call.name, call.value1)) return;
  SendMessage(run, std::string(message.prefix) + call.value1 + " F7",
              std::string(message.description) + call.value1);
}

bool SendNamedMessage(RunState& run, std::span<const NamedMessage> table, const CommandCall& call,
                      std::string_view warning) {
  if (const NamedMessage* message = FindByName(table, call.value1)) {
    SendMessage(run, message->data, message->description);
    return true;
  }
  run.Warn(std::string(warning) + call.value1);
  return false;
}

}  // namespace kelvane
