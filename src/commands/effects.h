// Reverb and chorus: effect types by name and the effect parameters by value.
#pragma once

#include <array>

#include "commands/command.h"

namespace kelvane {

// XG parameter changes in the effect block (address 02 01 xx); the type messages carry the
// two-byte effect type number. The parameters are rows of the command table.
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
    NamedMessage{"CANYON", "F0 43 10 4C 02 01 00 12 00 F7", "REVERB TYPE=CANYON", "(MU series)"},
};

// Each row is a complete XG parameter change to address 02 01 20, where the reverb rows go to 02
// 01 00. The two bytes before F7 are the type number, and they have to be looked up because the
// digit in a name doesn't give them: CHORUS1 to CHORUS3 are 41 00 to 41 02, but CHORUS4 is 41 08,
// and FLANGER3 is 43 08. The rows are written for device 0 and carry no checksum. Keep the leading
// "F0 43 10 ", single spaces included, because TextForDevice in frames.cc matches that prefix
// before it changes the device digit.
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
    NamedMessage{"SYMPHONIC", "F0 43 10 4C 02 01 20 44 00 F7", "CHORUS TYPE=SYMPHONIC",
                 "(MU series)"},
    NamedMessage{"PHASER", "F0 43 10 4C 02 01 20 48 00 F7", "CHORUS TYPE=PHASER", "(MU series)"},
};

}  // namespace kelvane
