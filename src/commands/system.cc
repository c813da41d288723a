// System, bank and A/D commands.
#include "commands/system.h"

#include <string>

#include "common/hex.h"
#include "mpu/reset.h"
#include "mpu/sender.h"

namespace kelvane {
namespace {

constexpr std::string_view kChannelDigits = "0123456789ABCDEF";

// Value1 names the channel, Value2 the bank. A value of 0 to F written in hex digits only is
// one channel; anything else means all sixteen.
void SelectBank(RunState& run, const BankSelect& bank, const CommandCall& call) {
  if (!CheckMidiValue(run, call.name, call.value2)) return;
  const std::string group_tail = " " + std::string(bank.controller) + " " + call.value2;
  const std::optional<uint16_t> channel = ParseHexValue(call.value1);
  std::string data;
  std::string channel_text;
  if (IsAllHexDigits(call.value1) && channel && *channel <= 15) {
    channel_text = kChannelDigits[*channel];
    data = "B" + channel_text + group_tail;
  } else {
    channel_text = "*";
    for (char digit : kChannelDigits) data += "B" + std::string(1, digit) + group_tail + " ";
  }
  SendMessage(run, data, "C=" + channel_text + " " + call.name + "=" + call.value2);
}

void Delay(RunState& run, const CommandCall& call) {
  if (std::optional<uint16_t> ms = ParseHexValue(call.value1)) {
    run.clock->DelayMs(*ms);
  } else {
    run.Warn("Invalid value for DELAY: " + call.value1);
  }
}

void SetAdParts(RunState& run, const AdPartParameter& parameter, const CommandCall& call) {
  if (!CheckMidiValue(run, call.name, call.value1)) return;
  for (char part : {'0', '1'}) {
    SendMessage(run,
                "F0 43 10 4C 10 0" + std::string(1, part) + " " +
                    std::string(parameter.address_low) + " " + call.value1 + " F7",
                "A/D PART " + std::string(1, static_cast<char>(part + 1)) + " " +
                    std::string(parameter.description) + call.value1);
  }
}

}  // namespace

bool RunSystemCommand(RunState& run, const CommandCall& call) {
  if (call.name == "MPU_RESET") {
    ResetToUartMode(run);
  } else if (call.name == "MODE") {
    SendNamedMessage(run, kModes, call, "Unknown operating mode: ");
    run.clock->DelayMs(kModeSettleMs);
  } else if (call.name == "AD_MODE") {
    SendNamedMessage(run, kAdModes, call, "Unknown AD mode: ");
  } else if (call.name == "DELAY") {
    Delay(run, call);
  } else if (call.name == "XG_RESET") {
    SendMessage(run, "F0 43 10 4C 00 00 7F 00 F7", "PARAMETER RESET");
  } else if (const auto* bank = FindByName(std::span<const BankSelect>(kBankSelects), call.name)) {
    SelectBank(run, *bank, call);
  } else if (const auto* message =
                 FindByName(std::span<const ValueMessage>(kSystemValueMessages), call.name)) {
    SendValueMessage(run, *message, call);
  } else if (const auto* parameter =
                 FindByName(std::span<const AdPartParameter>(kAdPartParameters), call.name)) {
    SetAdParts(run, *parameter, call);
  } else {
    return false;
  }
  return true;
}

}  // namespace kelvane
