// What the interpreter hands to a command, the shape of a command's table row, and what the
// commands share.
#pragma once

#include <cstdint>
#include <optional>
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

// A fixed message chosen by Value1 (a mode or a type name).
struct NamedMessage {
  std::string_view name;
  std::string_view data;
  std::string_view description;
};

// What a command takes after its name (the completion and the manual page show it).
enum class Takes {
  kNothing,          // MPU_RESET, XG_RESET
  kValue,            // NAME=vv, hex
  kName,             // NAME=name, one of `names`
  kChannelAndValue,  // NAME=c=bb
};

// One command: its name, what runs it, what it takes, and the row's own data.
struct Command {
  std::string_view name;
  void (*run)(RunState& run, const Command& command, const CommandCall& call);
  Takes takes = Takes::kNothing;
  std::span<const NamedMessage> names = {};  // the names a kName command takes
  uint8_t address = 0;                       // kValue parameters: the address's last byte
  uint8_t controller = 0;                    // kChannelAndValue: the controller number
  std::string_view description = {};         // kValue parameters: announced before the value
  std::string_view warning = {};             // kName: the warning before an unknown name
};

// The table row whose `name` equals `name`, or null.
template <typename Row>
const Row* FindByName(std::span<const Row> table, std::string_view name) {
  for (const Row& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The value rule for every value put into a message: exactly one data byte of 00 to 7F (see
// ParseDataByte); else the warning "Invalid value for NAME: VALUE" and nothing.
std::optional<uint8_t> DataByteOrWarn(RunState& run, std::string_view name, std::string_view value);

// The handler of a kName row: sends the row of command.names named by call.value1, else
// warns command.warning + value1.
void SendNamedMessage(RunState& run, const Command& command, const CommandCall& call);

}  // namespace kelvane
