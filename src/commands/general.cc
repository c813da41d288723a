// System, bank and A/D commands.
#include "commands/general.h"

#include <string>

#include "common/hex.h"
#include "mpu/reset.h"
#include "mpu/sender.h"

namespace kelvane {

void ResetInterface(RunState& run, const Command&, const CommandCall&) {
  SendMessage(run, "", "");  // raw data given before the reset leaves before it
  ResetToUartMode(run);
}

void SetMode(RunState& run, const Command& command, const CommandCall& call) {
  SendNamedMessage(run, command, call);
  run.clock->DelayMs(kModeSettleMs);
}

// Value1 names the channel, Value2 the bank. A value of 0 to F written in hex digits only is
// one channel; anything else means all sixteen.
void SelectBank(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<uint8_t> bank = DataByteOrWarn(run, command, call.value2);
  if (!bank) return;
  std::string group_tail = " ";
  group_tail.append(FormatHex(command.controller)).append(" ").append(FormatHex(*bank));
  const std::optional<uint8_t> channel = OneOfSixteen(call.value1);
  std::string data;
  std::string channel_text;
  if (channel) {
    channel_text = kHexDigits[*channel];
    data.append("B").append(channel_text).append(group_tail);
  } else {
    channel_text = "*";
    for (char digit : kHexDigits) data.append("B").append(1, digit).append(group_tail).append(" ");
  }
  SendMessage(run, data, "C=" + channel_text + " " + call.name + "=" + call.value2);
}

// A refused value pauses not at all and leaves pending raw data waiting; otherwise pending
// raw data leaves first, so that the pause stands where it was given.
void Delay(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<uint16_t> ms = ParseHexValue(call.value1);
  if (!ms) {
    WarnInvalidValue(run, command, call.value1);
    return;
  }
  SendMessage(run, "", "");
  run.clock->DelayMs(*ms);
}

void ResetXgParameters(RunState& run, const Command&, const CommandCall&) {
  SendCommandMessage(run, "F0 43 10 4C 00 00 7F 00 F7", "PARAMETER RESET");
}

void SetMasterVolume(RunState& run, const Command& command, const CommandCall& call) {
  if (std::optional<uint8_t> volume = DataByteOrWarn(run, command, call.value1)) {
    SendCommandMessage(run, "F0 7F 7F 04 01 00 " + FormatHex(*volume) + " F7",
                       "MASTER VOLUME=" + call.value1);
  }
}

void EnableAdInput(RunState& run, const Command& command, const CommandCall& call) {
  if (std::optional<uint8_t> enable = DataByteOrWarn(run, command, call.value1)) {
    SendCommandMessage(run, "F0 43 10 49 01 00 00 " + FormatHex(*enable) + " F7",
                       "A/D ENABLE=" + call.value1);
  }
}

// Both A/D parts (XG address 10 0n aa), part 1 first.
void SetAdParts(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<uint8_t> value = DataByteOrWarn(run, command, call.value1);
  if (!value) return;
  for (char part : {'0', '1'}) {
    SendCommandMessage(run,
                       "F0 43 10 4C 10 0" + std::string(1, part) + " " +
                           FormatHex(command.address) + " " + FormatHex(*value) + " F7",
                       "A/D PART " + std::string(1, static_cast<char>(part + 1)) + " " +
                           std::string(command.description) + call.value1);
  }
}

}  // namespace kelvane
