// The command table read backwards: which command sends a given MIDI message, and what a
// message that no command sends is. Explaining a dump and naming what arrives while the
// program listens both ask here.
//
// The reverse index is made by running commands on a recording interface and keeping what
// each sent. A parameter row (an XG or GS address, of one part, drum note or none) and a bank
// select is found by the message's address or controller, its value read from the message's
// data, and the item so read is run: kept when it sends the message. Every other command is
// run with every value its row takes (every name, 00 to 7F for a value) at start-up. So a new
// row is decoded with no code of its own, start-up does not grow with the parameter rows, and
// every text given back sends exactly the bytes it stands for: it is what sent them.
//
// For listening: `decoder.Announcement(message)` gives "REVERB TYPE=HALL2" for
// F0 43 10 4C 02 01 00 01 01 F7 (the command's own announcement, so "Received " + it reads
// as the program's "Sending " lines do), and DescribeMessage's text for any other message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvane {

struct Command;  // commands/command.h

// One command item and what it sends.
struct DecodedCommand {
  std::string text;                   // the item that sends it: "R_TYPE=HALL2", "BANK_MSB=*=7F"
  std::vector<std::string> messages;  // the complete MIDI messages it sends, in order (bytes)
  // Its announcements, one per message it sends apart; kept only for a command read from a
  // message (Announcement gives any message's).
  std::vector<std::string> descriptions;
  uint32_t own_pause_ms = 0;  // its own pause, beyond the byte and message pauses
  size_t sends = 0;           // messages sent apart, each with the message pause
  size_t bytes() const;
};

class CommandDecoder {
 public:
  // Reads every command of the table; `device_number` is the run's (the n of XG's 1n).
  explicit CommandDecoder(uint8_t device_number = 0);

  // The command that sends exactly this one message and nothing more, or null. A command of
  // a parameter row or a bank select is read from the message, and one of a row that takes
  // any address (XG_PARAM=020140=0500) when no other command sends it; such a result stays
  // valid until the next call of CommandFor, CommandsBeginningWith or Announcement.
  const DecodedCommand* CommandFor(std::string_view message) const;

  // Every command whose first message is `message`, those of the most messages first (then
  // in table order): AD_VOLUME=40 before nothing, BANK_MSB=*=7F before BANK_MSB=0=7F; last,
  // when no command sends it alone, the row that takes any address (valid as CommandFor's).
  std::vector<const DecodedCommand*> CommandsBeginningWith(std::string_view message) const;

  // The announcement of a message that a command sends as a message of its own
  // ("REVERB TYPE=HALL2", "A/D PART 2 VOLUME=40"), else DescribeMessage's text.
  std::string Announcement(std::string_view message) const;

  uint8_t device_number() const { return device_number_; }
  // The most messages one command sends, and the longest message a command sends (bytes).
  size_t most_messages() const { return most_messages_; }
  size_t longest_message() const { return longest_message_; }
  const std::vector<DecodedCommand>& commands() const { return commands_; }

 private:
  void Add(const Command& row, DecodedCommand command);
  void MeasureReadRow(const Command& command);
  std::vector<std::pair<const Command*, std::optional<uint8_t>>> RowsFor(
      std::string_view message, std::string_view* data) const;
  const std::vector<DecodedCommand>& ReadCommands(std::string_view message) const;
  const DecodedCommand* AnyAddressCommand(std::string_view message) const;

  // Where a message sent apart by a command stands: the command, and the message's place.
  struct SentApart {
    size_t command;
    size_t message;
  };

  uint8_t device_number_;
  std::vector<DecodedCommand> commands_;
  std::unordered_map<std::string, std::vector<size_t>> by_first_message_;
  std::vector<const Command*> rows_;  // the row of each of commands_
  std::unordered_map<std::string, SentApart> sent_apart_;
  size_t most_messages_ = 0;
  size_t longest_message_ = 0;
  std::vector<const Command*> any_address_;  // XG_PARAM, GS_PARAM
  // The rows whose value is read from the message (parameters, bank selects), by framing and
  // address with the part or note left out (see IndexKey).
  std::unordered_map<uint64_t, std::vector<const Command*>> by_address_;
  // The commands of those rows that begin with a message, by the message.
  mutable std::unordered_map<std::string, std::vector<DecodedCommand>> read_cache_;
  mutable std::optional<DecodedCommand> read_;  // the last command read by any address
};

// What a message is, in words, for a comment beside its bytes: "XG parameter change 02 01 40
// = 00", "note on, channel 0: 3C 40", "timing clock". `message` is as sent (a channel message
// under running status without its status byte, given as `running_status`); `device_number`
// is the one decoded, so XG and GS messages for another device say so. Empty when nothing is
// known of the bytes.
std::string DescribeMessage(std::string_view message, uint8_t device_number = 0,
                            uint8_t running_status = 0);

// Groups a stream of messages into commands: each run of messages that one command sends, in
// its order, becomes that command; every other message stands alone. Holds at most the
// messages of the longest command that has begun.
class CommandMatcher {
 public:
  struct Held {
    std::string bytes;
    uint64_t time_ms = 0;
    bool whole = true;    // a complete message (not a running-status one, a part or an escape)
    bool part = false;    // a part of a long SysEx after its first
    bool escape = false;  // bytes of no complete message
    uint8_t running_status = 0;  // the status a message under running status continues
  };
  // What was decided: a command (with the held messages it stands for), or one message alone.
  using Decided = std::function<void(const DecodedCommand* command, std::span<const Held> held)>;
  // `joins(previous, next)`: whether `next` follows `previous` closely enough to belong to one
  // command with it (a .mid's gap that needs a DELAY parts them).
  using Joins = std::function<bool(const Held& previous, const Held& next)>;

  CommandMatcher(const CommandDecoder& decoder, Decided decided, Joins joins = {});
  void Add(Held message);
  // Decides on whatever is held.
  void Finish();

 private:
  void Resolve(bool final);

  const CommandDecoder& decoder_;
  Decided decided_;
  Joins joins_;
  std::vector<Held> held_;
};

}  // namespace kelvane
