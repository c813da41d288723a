// Operating mode, bank select, delay, XG reset, master volume and the A/D input parts.
#pragma once

#include <array>
#include <string_view>

#include "commands/command.h"

namespace kelvane {

// Pause after every MODE command, message or warning (milliseconds).
inline constexpr uint32_t kModeSettleMs = 500;

inline constexpr std::array kModes{
    NamedMessage{"XG", "F0 43 10 4C 00 00 7E 00 F7", "XG SYSTEM ON"},
    NamedMessage{"GS", "F0 41 10 42 12 40 00 7F 00 41 F7", "GS SYSTEM ON"},
    NamedMessage{"GM", "F0 7E 7F 09 01 F7", "GM SYSTEM ON"},
};

// Compared after the zero fill, so 0 and 1 match too.
inline constexpr std::array kAdModes{
    NamedMessage{"00", "F0 43 10 4C 11 00 00 00 F7", "A/D MODE=MONO"},
    NamedMessage{"01", "F0 43 10 4C 11 00 00 01 F7", "A/D MODE=STEREO"},
};

// The handlers of the system, bank and A/D rows of kCommands (commands/command_table.h).
void ResetInterface(RunState& run, const Command& command, const CommandCall& call);
void SetMode(RunState& run, const Command& command, const CommandCall& call);
void SelectBank(RunState& run, const Command& command, const CommandCall& call);
void Delay(RunState& run, const Command& command, const CommandCall& call);
void ResetXgParameters(RunState& run, const Command& command, const CommandCall& call);
void SetMasterVolume(RunState& run, const Command& command, const CommandCall& call);
void EnableAdInput(RunState& run, const Command& command, const CommandCall& call);
void SetAdParts(RunState& run, const Command& command, const CommandCall& call);

}  // namespace kelvane
