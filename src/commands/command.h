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
  // Whether the item gave Value1, Value2 at all (before the zero fill): "P_VOLUME=64" gives no
  // Value2.
  bool has_value1 = false;
  bool has_value2 = false;
};

// A fixed message chosen by Value1 (a mode or a type name).
struct NamedMessage {
  std::string_view name;
  std::string_view data;
  std::string_view description;
  std::string_view mark = {};  // as the pages mark it: "(MU series)", "(1)" (one source)
};

// What a command takes after its name (the completion and the manual page show it).
enum class Takes {
  kNothing,          // MPU_RESET, XG_RESET
  kValue,            // NAME=vv, hex
  kName,             // NAME=name, one of `names`
  kChannelAndValue,  // NAME=c=bb
  kPartAndValue,     // NAME=p=vv: part 0-F, or all sixteen
  kNoteAndValue,     // NAME=rr=vv: drum note 0D-5B, or * for all of them
  kAddressAndData,   // NAME=aaaaaa=dd..: a parameter's address and one to four data bytes
};

// Where a parameter lives, and so how its message is framed.
enum class Framing : uint8_t {
  kNone,    // the command builds its own messages
  kXg,      // XG parameter change: F0 43 1n 4C ah am al data F7
  kXgPart,  // the same in the MULTI PART block: the address's middle byte is the part
  kXgDrum,  // the same in a DRUM SETUP block (3n rr xx): the middle byte is the note
  kGs,      // GS DT1: F0 41 dev 42 12 a1 a2 a3 data checksum F7
  kGsPart,  // the same for a part (40 1x xx, 40 2x xx): x is the part's block (see GsBlock)
};

// How a parameter's value becomes its data bytes.
enum class Encoding : uint8_t {
  kByte,          // one data byte
  kSevenBitPair,  // a 14-bit value as two 7-bit bytes, high first (0D05 sends 1A 05)
  kNibbles,       // one nibble a byte, high nibble first (400 in four bytes sends 00 04 00 00)
  kBytes,         // one byte each two digits, high first, each 00 to 7F (0119 sends 01 19)
};

// The numbers a parameter takes: exactly `digits` hex digits (other characters skipped), a
// value from `low` to `high`, sent in `bytes` data bytes. No digits: names only. `range` is
// how the invalid-value warning and the pages say it.
struct ValueRule {
  uint8_t digits = 2;
  uint16_t low = 0x00;
  uint16_t high = 0x7F;
  Encoding encoding = Encoding::kByte;
  uint8_t bytes = 1;
  std::string_view range = {};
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
  // A parameter row's own data: its framing and address (three bytes, high first; for
  // kXgPart the middle byte is left 00 for the part), and its value rule. Value names of a
  // parameter row carry the value's data bytes as `data` and what is shown as `description`.
  Framing framing = Framing::kNone;
  uint32_t parameter = 0;
  ValueRule rule = {};
  // The value after a reset, where the sources agree on one (for every part or note alike).
  std::optional<uint16_t> initial = {};
  std::string_view mark = {};  // as the pages mark the row: "(MU series)", "(1)"
  // The first command set's rows keep their rule that an empty value is 00 (stored scripts
  // rely on it: XG_MASTERVOL alone sends 00). Every other row takes no empty value: an item
  // without the values its row takes warns and sends nothing (RunCommand).
  bool empty_value_is_00 = false;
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

// Runs `command` on `call`, unless the call lacks a value the command takes and the command's
// row does not take an empty value as 00: then the warning
// "NAME needs a part and a value: NAME=part=value (part 0 to F or *)" (in the words of what the
// row takes) and nothing is sent.
void RunCommand(RunState& run, const Command& command, const CommandCall& call);

// The warning "Invalid value for NAME: VALUE (RANGE, hexadecimal)", the range as the
// command's row gives it.
void WarnInvalidValue(RunState& run, const Command& command, std::string_view value);

// The value rule for every value put into a message: exactly one data byte of 00 to 7F (see
// ParseDataByte); else the invalid-value warning and nothing.
std::optional<uint8_t> DataByteOrWarn(RunState& run, const Command& command,
                                      std::string_view value);

// The one channel or part 0-F that a zero-filled value names (hex digits only, 00 to 0F), or
// nothing for all sixteen: any other value.
std::optional<uint8_t> OneOfSixteen(std::string_view value);

// The message text as sent to the run's device: every command message is written for device
// 0, and the device number goes into the byte after the manufacturer of an XG (F0 43 1n) or
// GS (F0 41 1n) message. Universal messages (F0 7E, F0 7F) keep their 7F.
std::string ForDevice(const RunState& run, std::string_view data);

// SendMessage of a command's message, for the run's device.
void SendCommandMessage(RunState& run, std::string_view data, std::string_view description);

// "Reading file PATH." for a script or SysEx file about to be read: on a line of its own;
// in quiet mode the line is left open for the dots of the items it holds.
void AnnounceFile(RunState& run, const std::string& path);

// The handler of a kName row: sends the row of command.names named by call.value1, else
// warns command.warning + value1.
void SendNamedMessage(RunState& run, const Command& command, const CommandCall& call);

// The warning command.warning + value, and "(did you mean NAME?)" for a close name of
// command.names.
void WarnUnknownName(RunState& run, const Command& command, std::string_view value);

}  // namespace kelvane
