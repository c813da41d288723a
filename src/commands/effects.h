// Reverb and chorus: effect types by name and the effect parameters by value.
#pragma once

#include <array>

#include "commands/command.h"

namespace kelvane {

// XG parameter changes in the effect block (address 02 01 xx); the type messages carry the
// two-byte effect type number.
inline constexpr std::array kReverbTypes{
    NamedMessage{"OFF", "F0 43 10 4C 02 01 00 00 00 F7", "REVERB TYPE=OFF"},
    NamedMessage{"HALL1", "F0 43 10 4C 02 01 00 01 00 F7", "REVERB TYPE=HALL1"},
    NamedMessage{"HALL2", "F0 43 10 4C 02 01 00 01 01 F7", "REVERB TYPE=HALL2"},
    NamedMessage{"ROOM1", "F0 43 10 4C 02 01 00 02 00 F7", "REVERB TYPE=ROOM1"},
    NamedMessage{"ROOM2", "F0 43 10 4C 02 01 00 02 01 F7", "REVERB TYPE=ROOM2"},
    NamedMessage{"ROOM3", "F0 43 10 4C 02 01 00 02 02 F7", "REVERB TYPE=ROOM3"},
    NamedMessage{"STAGE1", "F0 43 10 4C 02 01 00 03 00 F7", "REVERB TYPE=STAGE1"},
    NamedMessage{"STAGE2", "F0 43 10 4C 02 01 00 03 01 F7", "REVERB TYPE=STAGE2"},
    NamedMessage{"PLATE", "F0 43 10 4C 02 01 00 04 00 F7", "REVERB TYPE=PLATE"},
    NamedMessage{"WHITEROOM", "F0 43 10 4C 02 01 00 10 00 F7", "REVERB TYPE=WHITEROOM"},
    NamedMessage{"TUNNEL", "F0 43 10 4C 02 01 00 11 00 F7", "REVERB TYPE=TUNNEL"},
    NamedMessage{"BASEMENT", "F0 43 10 4C 02 01 00 13 00 F7", "REVERB TYPE=BASEMENT"},
};

inline constexpr std::array kChorusTypes{
    NamedMessage{"OFF", "F0 43 10 4C 02 01 20 00 00 F7", "CHORUS TYPE=OFF"},
    NamedMessage{"CHORUS1", "F0 43 10 4C 02 01 20 41 00 F7", "CHORUS TYPE=CHORUS1"},
    NamedMessage{"CHORUS2", "F0 43 10 4C 02 01 20 41 01 F7", "CHORUS TYPE=CHORUS2"},
    NamedMessage{"CHORUS3", "F0 43 10 4C 02 01 20 41 02 F7", "CHORUS TYPE=CHORUS3"},
    NamedMessage{"CHORUS4", "F0 43 10 4C 02 01 20 41 08 F7", "CHORUS TYPE=CHORUS4"},
    NamedMessage{"CELESTE1", "F0 43 10 4C 02 01 20 42 00 F7", "CHORUS TYPE=CELESTE1"},
    NamedMessage{"CELESTE2", "F0 43 10 4C 02 01 20 42 01 F7", "CHORUS TYPE=CELESTE2"},
    NamedMessage{"CELESTE3", "F0 43 10 4C 02 01 20 42 02 F7", "CHORUS TYPE=CELESTE3"},
    NamedMessage{"CELESTE4", "F0 43 10 4C 02 01 20 42 08 F7", "CHORUS TYPE=CELESTE4"},
    NamedMessage{"FLANGER1", "F0 43 10 4C 02 01 20 43 00 F7", "CHORUS TYPE=FLANGER1"},
    NamedMessage{"FLANGER2", "F0 43 10 4C 02 01 20 43 01 F7", "CHORUS TYPE=FLANGER2"},
    NamedMessage{"FLANGER3", "F0 43 10 4C 02 01 20 43 08 F7", "CHORUS TYPE=FLANGER3"},
};

inline constexpr std::array kEffectParameters{
    ValueMessage{"R_TIME", "F0 43 10 4C 02 01 02 ", "REVERB TIME="},
    ValueMessage{"R_DIFFUSION", "F0 43 10 4C 02 01 03 ", "REVERB DIFFUSION="},
    ValueMessage{"R_INITDELAY", "F0 43 10 4C 02 01 04 ", "REVERB INITIAL DELAY="},
    ValueMessage{"R_HPF_CUTOFF", "F0 43 10 4C 02 01 05 ", "REVERB HIGH FILTER CUTOFF="},
    ValueMessage{"R_LPF_CUTOFF", "F0 43 10 4C 02 01 06 ", "REVERB LOW FILTER CUTOFF="},
    ValueMessage{"R_WIDTH", "F0 43 10 4C 02 01 07 ", "REVERB ROOM WIDTH="},
    ValueMessage{"R_HEIGHT", "F0 43 10 4C 02 01 08 ", "REVERB ROOM HEIGHT="},
    ValueMessage{"R_DEPTH", "F0 43 10 4C 02 01 09 ", "REVERB ROOM DEPTH="},
    ValueMessage{"R_WALL", "F0 43 10 4C 02 01 0A ", "REVERB WALL VARIATION="},
    ValueMessage{"R_DRYWET", "F0 43 10 4C 02 01 0B ", "REVERB DRY/WET BALANCE="},
    ValueMessage{"R_RETURN", "F0 43 10 4C 02 01 0C ", "REVERB RETURN LEVEL="},
    ValueMessage{"R_PAN", "F0 43 10 4C 02 01 0D ", "REVERB PAN="},
    ValueMessage{"R_DELAY", "F0 43 10 4C 02 01 10 ", "REVERB DELAY="},
    ValueMessage{"R_DENSITY", "F0 43 10 4C 02 01 11 ", "REVERB DENSITY="},
    ValueMessage{"R_REFLECTION", "F0 43 10 4C 02 01 12 ", "REVERB REFLECTION="},
    ValueMessage{"R_FEEDBACK", "F0 43 10 4C 02 01 14 ", "REVERB FEEDBACK="},
    ValueMessage{"C_LFOFREQ", "F0 43 10 4C 02 01 22 ", "CHORUS LFO FREQ="},
    ValueMessage{"C_LFODEPTH", "F0 43 10 4C 02 01 23 ", "CHORUS LFO DEPTH="},
    ValueMessage{"C_FEEDBACK", "F0 43 10 4C 02 01 24 ", "CHORUS FEEDBACK="},
    ValueMessage{"C_DELAY", "F0 43 10 4C 02 01 25 ", "CHORUS DELAY="},
    ValueMessage{"C_EQLOWFREQ", "F0 43 10 4C 02 01 27 ", "CHORUS EQ LOW FREQ="},
    ValueMessage{"C_EQLOWGAIN", "F0 43 10 4C 02 01 28 ", "CHORUS EQ LOW GAIN="},
    ValueMessage{"C_EQHIGHFREQ", "F0 43 10 4C 02 01 29 ", "CHORUS EQ HIGH FREQ="},
    ValueMessage{"C_EQHIGHGAIN", "F0 43 10 4C 02 01 2A ", "CHORUS EQ HIGH GAIN="},
    ValueMessage{"C_DRYWET", "F0 43 10 4C 02 01 2B ", "CHORUS DRY/WET BALANCE="},
    ValueMessage{"C_RETURN", "F0 43 10 4C 02 01 2C ", "CHORUS RETURN LEVEL="},
    ValueMessage{"C_PAN", "F0 43 10 4C 02 01 2D ", "CHORUS PAN="},
    ValueMessage{"C_TOREVERB", "F0 43 10 4C 02 01 2E ", "CHORUS TO REVERB="},
    ValueMessage{"C_LFOPHASE", "F0 43 10 4C 02 01 33 ", "FLANGER LFO PHASE="},
    ValueMessage{"C_INPUTMODE", "F0 43 10 4C 02 01 34 ", "CHORUS INPUT MODE="},
};

// Runs R_TYPE, C_TYPE or an effect parameter; false for any other name.
bool RunEffectCommand(RunState& run, const CommandCall& call);

}  // namespace kelvane
