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

std::optional<uint8_t> OneOfSixteen(std::string_view value) {
  const std::optional<uint16_t> number = ParseHexValue(value);
  if (!IsAllHexDigits(value) || !number || *number > 15) return std::nullopt;
  return static_cast<uint8_t>(*number);
}

std::string ForDevice(const RunState& run, std::string_view data) {
  std::string text(data);
  if (text.starts_with("F0 43 10 ") || text.starts_with("F0 41 10 ")) {
    text[7] = "0123456789ABCDEF"[run.device_number & 0x0F];
  }
  return text;
}

void SendCommandMessage(RunState& run, std::string_view data, std::string_view description) {
  SendMessage(run, ForDevice(run, data), description);
}

bool SendNamedMessage(RunState& run, const Command& command, const CommandCall& call) {
  if (const NamedMessage* message = FindByName(command.names, call.value1)) {
    SendCommandMessage(run, message->data, message->description);
    return true;
  }
  run.Warn(std::string(command.text) + call.value1);
  return false;
}

}  // namespace kelvane
