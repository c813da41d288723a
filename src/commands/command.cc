// What the commands share.
#include "commands/command.h"

#include <vector>

#include "commands/command_table.h"
#include "commands/frames.h"
#include "common/hex.h"
#include "common/text.h"
#include "mpu/sender.h"

namespace kelvane {

void WarnInvalidValue(RunState& run, const Command& command, std::string_view value) {
  const std::string_view range = command.range.empty() ? kDataByteRange : command.range;
  std::string warning = "Invalid value for ";
  warning.append(command.name).append(": ").append(value);
  warning.append(" (").append(range).append(", hexadecimal)");
  run.Warn(warning);
}

std::optional<uint8_t> DataByteOrWarn(RunState& run, const Command& command,
                                      std::string_view value) {
  if (std::optional<uint8_t> byte = ParseDataByte(value)) return byte;
  WarnInvalidValue(run, command, value);
  return std::nullopt;
}

std::optional<uint8_t> OneOfSixteen(std::string_view value) {
  const std::optional<uint16_t> number = ParseHexValue(value);
  if (!IsAllHexDigits(value) || !number || *number > 15) return std::nullopt;
  return static_cast<uint8_t>(*number);
}

std::string ForDevice(const RunState& run, std::string_view data) {
  return frames::TextForDevice(data, run.device_number);
}

void SendCommandMessage(RunState& run, std::string_view data, std::string_view description) {
  SendMessage(run, ForDevice(run, data), description);
}

void AnnounceFile(RunState& run, const std::string& path) {
  if (run.quiet_mode) run.PrintLine();  // ends the line of progress dots
  run.Print("Reading file " + Printable(path) + ".");
  if (!run.quiet_mode) run.PrintLine();
}

void SendNamedMessage(RunState& run, const Command& command, const CommandCall& call) {
  if (const NamedMessage* message = FindByName(command.names, call.value1)) {
    SendCommandMessage(run, message->data, message->description);
    return;
  }
  WarnUnknownName(run, command, call.value1);
}

void WarnUnknownName(RunState& run, const Command& command, std::string_view value) {
  std::vector<std::string_view> names;
  for (const NamedMessage& row : command.names) names.push_back(row.name);
  std::string warning(command.warning);
  warning.append(value);
  if (const std::optional<size_t> meant = ClosestName(value, names)) {
    warning.append(" (did you mean ").append(names[*meant]).append("?)");
  }
  run.Warn(warning);
}

}  // namespace kelvane
