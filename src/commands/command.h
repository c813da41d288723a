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
  // The name as the user wrote it: cut and without blanks as `name`, in its own case. Files
  // are looked up and named by it.
  std::string given_name;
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
  // The values a kValue command takes, as its invalid-value warning names them; empty: one
  // data byte (kDataByteRange).
  std::string_view range = {};
};

inline constexpr std::string_view kDataByteRange = "00 to 7F";

// The table row whose `name` equals `name`, or null.
template <typename Row>
const Row* FindByName(std::span<const Row> table, std::string_view name) {
  for (const Row& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The warning "Invalid value for NAME: VALUE (RANGE, hexadecimal)", the range as the
// command's row gives it.
void WarnInvalidValue(RunState& run, const Command& command, std::string_view value);

// The value rule for every value put into a message: exactly one data byte of 00 to 7F (see
// ParseDataByte); else the invalid-value warning and nothing.
std::optional<uint8_t> DataByteOrWarn(RunState& run, const Command& command,
                                      std::string_view value);

// "Reading file PATH." for a script or SysEx file about to be read: on a line of its own;
// in quiet mode the line is left open for the dots of the items it holds.
void AnnounceFile(RunState& run, const std::string& path);

// The handler of a kName row: sends the row of command.names named by call.value1, else
// warns command.warning + value1.
void SendNamedMessage(RunState& run, const Command& command, const CommandCall& call);

}  // namespace kelvane
