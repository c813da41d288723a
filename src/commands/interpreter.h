// The one interpreter for every argument and script line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "commands/command.h"
#include "common/run_state.h"

namespace kelvane {

// Raw data waits for the next message, and nothing else is sent before it goes: past this
// much text (bytes) it leaves at once, as a message of its own, so that memory stays bounded
// however much raw data a run is given. A last digit without its partner waits on.
inline constexpr size_t kPendingDataLimit = 1024 * 1024;

// The item as the interpreter reads it: upper-cased, cut at "//", blanks removed, split at
// its first two "=" into the name and two zero-filled values. Nothing for an item that is
// ignored (empty, a switch, a "-" line, a "/" line that is no path).
std::optional<CommandCall> ParseItem(std::string_view item);

// True when `name` reads as hex MIDI data as people write it: hex digits with any
// characters that are not letters between them, and an "H" only right after a hex digit.
bool ReadsAsMidiData(std::string_view name);

// Parses an item and runs it as the first kind that takes it.
void ProcessItem(RunState& run, std::string_view item);

// A script line of raw data long enough to come in pieces (LineReader::continues), so that
// no line is held whole: the first piece is an item as any line is; when it is raw data,
// the pieces after it are more of the same raw data, which leaves past kPendingDataLimit as
// raw data given in several items does. A piece after it that is no raw data (a letter
// outside A-F) is refused with the warning for its item, and the rest of the line with it:
// what went before it has been sent. When the first piece is no raw data, the pieces after
// it are dropped with it.
class PiecedLine {
 public:
  // `last`: the piece ends its line.
  void Take(RunState& run, std::string_view piece, bool last);

 private:
  enum class State { kFirst, kRawData, kDropped };
  State state_ = State::kFirst;
};

}  // namespace kelvane
