// Reverb and chorus commands.
#include "commands/effects.h"

namespace kelvane {

bool RunEffectCommand(RunState& run, const CommandCall& call) {
  if (call.name == "R_TYPE") {
    SendNamedMessage(run, kReverbTypes, call, "Unknown reverb type: ");
  } else if (call.name == "C_TYPE") {
    SendNamedMessage(run, kChorusTypes, call, "Unknown chorus type: ");
  } else if (const ValueMessage* parameter =
                 FindByName(std::span<const ValueMessage>(kEffectParameters), call.name)) {
    SendValueMessage(run, *parameter, call);
  } else {
    return false;
  }
  return true;
}

}  // namespace kelvane
