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

inline constexpr std::array kSystemValueMessages{
    ValueMessage{"XG_MASTERVOL", "F0 7F 7F 04 01 00 ", "MASTER VOLUME="},
    ValueMessage{"AD_INPUT", "F0 43 10 49 01 00 00 ", "A/D ENABLE="},
};

// Each sets one parameter of both A/D parts (XG address 10 0n xx), part 1 first.
struct AdPartParameter {
  std::string_view name;
  std::string_view address_low;
  std::string_view description;  // follows "A/D PART n "
};

inline constexpr std::array kAdPartParameters{
    AdPartParameter{"AD_VOLUME", "0B", "VOLUME="},
    AdPartParameter{"AD_DRY", "11", "DRY="},
    AdPartParameter{"AD_CHORUS", "12", "CHORUS="},
    AdPartParameter{"AD_REVERB", "13", "REVERB="},
    AdPartParameter{"AD_VARIATION", "14", "VARIATION="},
};

// Bank select control changes: controller 00 (MSB) or 20 (LSB).
struct BankSelect {
  std::string_view name;
  std::string_view controller;
};

inline constexpr std::array kBankSelects{
    BankSelect{"BANK_MSB", "00"},
    BankSelect{"BANK_LSB", "20"},
};

// Runs one of the commands above, or MPU_RESET; false for any other name.
bool RunSystemCommand(RunState& run, const CommandCall& call);

}  // namespace kelvane
