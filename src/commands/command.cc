// What the commands share.
#include "commands/command.h"

#include <vector>

#include "commands/command_table.h"
#include "commands/frames.h"
#include "common/hex.h"
#include "common/text.h"
#include "mpu/sender.h"

namespace kelvane {

// Takes a parsed item through its table row and holds the checks, warnings and sending that
// command handlers share. RunCommand first sees whether the call gives the values its row takes,
// then hands over to the row's `run` function. A handler such as SendNamedMessage looks up its
// value and sends through SendCommandMessage, which puts in the run's device number first.
// Missing, invalid and unknown values are reported through RunState's Warn, and no message is sent
// for them here.
void WarnInvalidValue(RunState& run, const Command& command, std::string_view value) {
  const std::string_view range = command.range.empty() ? kDataByteRange : command.range;
  std::string warning = "Invalid value for ";
  warning.append(command.name).append(": ").append(value);
  warning.append(" (").append(range).append(", hexadecimal)");
  run.Warn(warning);
}

namespace {

// What an item of `command` must give after its name, for the warning; none: nothing.
struct NeededValues {
  std::string_view what;   // "a part and a value"
  std::string_view form;   // "=part=value"
  std::string_view which;  // "part 0 to F or *"; empty: the row's range
};
std::optional<NeededValues> ValuesNeeded(const Command& command) {
  switch (command.takes) {
    case Takes::kNothing:
      return std::nullopt;
    case Takes::kValue:
      // Zero digits means that only names are taken, but the rule is consulted only for rows with
      // a framing; a row that builds its own messages asks for a value.
      if (command.framing != Framing::kNone && command.rule.digits == 0) {
        return NeededValues{"a name", "=name", {}};  // EQ_TYPE: names only
      }
      return NeededValues{"a value", "=value", {}};
    case Takes::kName:
      return NeededValues{"a name", "=name", {}};
    case Takes::kChannelAndValue:
      return NeededValues{"a channel and a value", "=channel=value", "channel 0 to F or *"};
    case Takes::kPartAndValue:
      return NeededValues{"a part and a value", "=part=value", "part 0 to F or *"};
    case Takes::kNoteAndValue:
      return NeededValues{"a note and a value", "=note=value", "note 0D to 5B or *"};
    case Takes::kAddressAndData:
      return NeededValues{"an address and data", "=address=data", {}};
  }
  return std::nullopt;
}

bool TakesTwoValues(Takes takes) {
  return takes == Takes::kChannelAndValue || takes == Takes::kPartAndValue ||
         takes == Takes::kNoteAndValue || takes == Takes::kAddressAndData;
}

}  // namespace

void RunCommand(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<NeededValues> needed = ValuesNeeded(command);
  // Value2 counts only for rows that take two values. An item giving just 64 to a part-and-value
  // row has Value1 but no Value2, so it is lacking. Surplus values are not refused.
  const bool lacking =
      needed && (!call.has_value1 || (TakesTwoValues(command.takes) && !call.has_value2));
  // Past this line `needed` always holds a value, since `lacking` cannot be true without it.
  if (!lacking || command.empty_value_is_00) return command.run(run, command, call);
  std::string warning(command.name);
  warning.append(" needs ").append(needed->what).append(": ");
  warning.append(command.name).append(needed->form);
  // The first case that fits wins: names get no range, then comes the form's own wording, then the
  // row's range, then 00 to 7F. The first test compares the text of `form`, so rewording "=name"
  // in ValuesNeeded would bring a range back into that warning.
  const std::string_view range = needed->form == "=name"  ? std::string_view()
                                 : !needed->which.empty() ? needed->which
                                 : !command.range.empty() ? command.range
                                                          : kDataByteRange;
  if (!range.empty()) warning.append(" (").append(range).append(")");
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
  // "0F" gives 15, but "10" is 16 and gives nothing, which stands for all sixteen just as "*"
  // does, not for an error.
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
  // The comparison is exact and folds no case, so value1 must already be spelled as in the table.
  if (const NamedMessage* message = FindByName(command.names, call.value1)) {
    SendCommandMessage(run, message->data, message->description);
    return;
  }
  WarnUnknownName(run, command, call.value1);
}

void WarnUnknownName(RunState& run, const Command& command, std::string_view value) {
  std::vector<std::string_view> names;
  // Filled in the order of command.names and used only for the suggestion; the index ClosestName
  // returns is an index into this list.
  for (const NamedMessage& row : command.names) names.push_back(row.name);
  std::string warning(command.warning);
  warning.append(value);
  if (const std::optional<size_t> meant = ClosestName(value, names)) {
    warning.append(" (did you mean ").append(names[*meant]).append("?)");
  }
  run.Warn(warning);
}

}  // namespace kelvane
