// What the interpreter hands to a command, and the dispatch over all command tables.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/run_state.h"

namespace kelvane {

struct CommandCall {
  std::string name;    // ItemName: upper-cased, without blanks, up to the first "="
  std::string value1;  // Value1, zero-filled to at least two characters
  std::string value2;  // Value2, likewise
};

// Runs the command that `call.name` names; false when no command has that name.
bool RunCommand(RunState& run, const CommandCall& call);

// Runs the script file that `name` names; false when it names none and is raw data.
bool RunScriptItem(RunState& run, const std::string& name);

// The value rule for every value put into a message: true when `value` may go out; else
// the warning "Invalid value for NAME: VALUE" and false.
bool CheckMidiValue(RunState& run, std::string_view name, std::string_view value);

// A message that carries the command's Value1: prefix + Value1 + " F7", described as
// description + Value1.
struct ValueMessage {
  std::string_view name;
  std::string_view prefix;
  std::string_view description;
};

// A fixed message chosen by Value1 (a mode or a type name).
struct NamedMessage {
  std::string_view name;
  std::string_view data;
  std::string_view description;
};

// The table row whose `name` equals `name`, or null.
template <typename Row>
const Row* FindByName(std::span<const Row> table, std::string_view name) {
  for (const Row& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Sends `message` with call.value1 once the value rule holds.
void SendValueMessage(RunState& run, const ValueMessage& message, const CommandCall& call);

// Sends the row of `table` named by call.value1; else the warning `warning` + value1 and
// false.
bool SendNamedMessage(RunState& run, std::span<const NamedMessage> table, const CommandCall& call,
                      std::string_view warning);

}  // namespace kelvane
