// The commands that ask the synthesizer and wait for its answer: XG_REQUEST (a parameter
// request, answered by a parameter change) and XG_DUMP (a bulk dump request, answered by a
// bulk dump), and the identity request of --identify.
#pragma once

#include <string_view>

#include "commands/command.h"

namespace kelvane {

// What a request takes: an XG address, six hex digits.
inline constexpr std::string_view kXgAddressRange = "000000 to 7F7F7F";

// The handlers of the XG_REQUEST and XG_DUMP rows of kCommands (commands/command_table.h).
void RequestXgParameter(RunState& run, const Command& command, const CommandCall& call);
void RequestXgDump(RunState& run, const Command& command, const CommandCall& call);

// Whether `item`, as the interpreter reads it, is a command that waits for an answer.
bool NeedsAnswer(std::string_view item);

// Sends the identity request and prints the reply ("Identity: manufacturer 43 (Yamaha), ...").
// No reply within the answer timeout ends the run with
// "ERROR: no answer from NAME within 1000 ms" (exit status 1).
void Identify(RunState& run);

}  // namespace kelvane
