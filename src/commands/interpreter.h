// The one interpreter for every argument and script line.
#pragma once

#include <string_view>

#include "common/run_state.h"

namespace kelvane {

// Normalises an item and runs it as a command, a script file or raw MIDI data.
void ProcessItem(RunState& run, std::string_view item);

}  // namespace kelvane
