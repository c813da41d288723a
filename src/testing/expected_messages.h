// What every command must send, written out from the message definitions of the command
// set, independent of the program's own tables: the oracle of the table tests and of the
// sample scripts' expected files. In `bytes` and `description`, "vv" stands for the value.
#pragma once

#include <string_view>

namespace kelvane::testing {

struct ExpectedMessage {
  std::string_view item;  // a command name, or NAME=VALUE for a command that takes a name
  std::string_view bytes;
  std::string_view description;  // several messages: the descriptions joined by "|"
};

inline constexpr ExpectedMessage kExpectedMessages[] = {
    {"MODE=XG", "F0 43 10 4C 00 00 7E 00 F7", "XG SYSTEM ON"},
    {"MODE=GS", "F0 41 10 42 12 40 00 7F 00 41 F7", "GS SYSTEM ON"},
    {"MODE=GM", "F0 7E 7F 09 01 F7", "GM SYSTEM ON"},
    {"XG_RESET", "F0 43 10 4C 00 00 7F 00 F7", "PARAMETER RESET"},
    {"XG_MASTERVOL", "F0 7F 7F 04 01 00 vv F7", "MASTER VOLUME=vv"},
    {"AD_INPUT", "F0 43 10 49 01 00 00 vv F7", "A/D ENABLE=vv"},
    {"AD_MODE=00", "F0 43 10 4C 11 00 00 00 F7", "A/D MODE=MONO"},
    {"AD_MODE=01", "F0 43 10 4C 11 00 00 01 F7", "A/D MODE=STEREO"},
    {"AD_VOLUME", "F0 43 10 4C 10 00 0B vv F7 F0 43 10 4C 10 01 0B vv F7",
     "A/D PART 1 VOLUME=vv|A/D PART 2 VOLUME=vv"},
    {"AD_DRY", "F0 43 10 4C 10 00 11 vv F7 F0 43 10 4C 10 01 11 vv F7",
     "A/D PART 1 DRY=vv|A/D PART 2 DRY=vv"},
    {"AD_CHORUS", "F0 43 10 4C 10 00 12 vv F7 F0 43 10 4C 10 01 12 vv F7",
     "A/D PART 1 CHORUS=vv|A/D PART 2 CHORUS=vv"},
    {"AD_REVERB", "F0 43 10 4C 10 00 13 vv F7 F0 43 10 4C 10 01 13 vv F7",
     "A/D PART 1 REVERB=vv|A/D PART 2 REVERB=vv"},
    {"AD_VARIATION", "F0 43 10 4C 10 00 14 vv F7 F0 43 10 4C 10 01 14 vv F7",
     "A/D PART 1 VARIATION=vv|A/D PART 2 VARIATION=vv"},
    {"R_TYPE=OFF", "F0 43 10 4C 02 01 00 00 00 F7", "REVERB TYPE=OFF"},
    {"R_TYPE=HALL1", "F0 43 10 4C 02 01 00 01 00 F7", "REVERB TYPE=HALL1"},
    {"R_TYPE=HALL2", "F0 43 10 4C 02 01 00 01 01 F7", "REVERB TYPE=HALL2"},
    {"R_TYPE=ROOM1", "F0 43 10 4C 02 01 00 02 00 F7", "REVERB TYPE=ROOM1"},
    {"R_TYPE=ROOM2", "F0 43 10 4C 02 01 00 02 01 F7", "REVERB TYPE=ROOM2"},
    {"R_TYPE=ROOM3", "F0 43 10 4C 02 01 00 02 02 F7", "REVERB TYPE=ROOM3"},
    {"R_TYPE=STAGE1", "F0 43 10 4C 02 01 00 03 00 F7", "REVERB TYPE=STAGE1"},
    {"R_TYPE=STAGE2", "F0 43 10 4C 02 01 00 03 01 F7", "REVERB TYPE=STAGE2"},
    {"R_TYPE=PLATE", "F0 43 10 4C 02 01 00 04 00 F7", "REVERB TYPE=PLATE"},
    {"R_TYPE=WHITEROOM", "F0 43 10 4C 02 01 00 10 00 F7", "REVERB TYPE=WHITEROOM"},
    {"R_TYPE=TUNNEL", "F0 43 10 4C 02 01 00 11 00 F7", "REVERB TYPE=TUNNEL"},
    {"R_TYPE=BASEMENT", "F0 43 10 4C 02 01 00 13 00 F7", "REVERB TYPE=BASEMENT"},
    {"C_TYPE=OFF", "F0 43 10 4C 02 01 20 00 00 F7", "CHORUS TYPE=OFF"},
    {"C_TYPE=CHORUS1", "F0 43 10 4C 02 01 20 41 00 F7", "CHORUS TYPE=CHORUS1"},
    {"C_TYPE=CHORUS2", "F0 43 10 4C 02 01 20 41 01 F7", "CHORUS TYPE=CHORUS2"},
    {"C_TYPE=CHORUS3", "F0 43 10 4C 02 01 20 41 02 F7", "CHORUS TYPE=CHORUS3"},
    {"C_TYPE=CHORUS4", "F0 43 10 4C 02 01 20 41 08 F7", "CHORUS TYPE=CHORUS4"},
    {"C_TYPE=CELESTE1", "F0 43 10 4C 02 01 20 42 00 F7", "CHORUS TYPE=CELESTE1"},
    {"C_TYPE=CELESTE2", "F0 43 10 4C 02 01 20 42 01 F7", "CHORUS TYPE=CELESTE2"},
    {"C_TYPE=CELESTE3", "F0 43 10 4C 02 01 20 42 02 F7", "CHORUS TYPE=CELESTE3"},
    {"C_TYPE=CELESTE4", "F0 43 10 4C 02 01 20 42 08 F7", "CHORUS TYPE=CELESTE4"},
    {"C_TYPE=FLANGER1", "F0 43 10 4C 02 01 20 43 00 F7", "CHORUS TYPE=FLANGER1"},
    {"C_TYPE=FLANGER2", "F0 43 10 4C 02 01 20 43 01 F7", "CHORUS TYPE=FLANGER2"},
    {"C_TYPE=FLANGER3", "F0 43 10 4C 02 01 20 43 08 F7", "CHORUS TYPE=FLANGER3"},
    {"R_TIME", "F0 43 10 4C 02 01 02 vv F7", "REVERB TIME=vv"},
    {"R_DIFFUSION", "F0 43 10 4C 02 01 03 vv F7", "REVERB DIFFUSION=vv"},
    {"R_INITDELAY", "F0 43 10 4C 02 01 04 vv F7", "REVERB INITIAL DELAY=vv"},
    {"R_HPF_CUTOFF", "F0 43 10 4C 02 01 05 vv F7", "REVERB HIGH FILTER CUTOFF=vv"},
    {"R_LPF_CUTOFF", "F0 43 10 4C 02 01 06 vv F7", "REVERB LOW FILTER CUTOFF=vv"},
    {"R_WIDTH", "F0 43 10 4C 02 01 07 vv F7", "REVERB ROOM WIDTH=vv"},
    {"R_HEIGHT", "F0 43 10 4C 02 01 08 vv F7", "REVERB ROOM HEIGHT=vv"},
    {"R_DEPTH", "F0 43 10 4C 02 01 09 vv F7", "REVERB ROOM DEPTH=vv"},
    {"R_WALL", "F0 43 10 4C 02 01 0A vv F7", "REVERB WALL VARIATION=vv"},
    {"R_DRYWET", "F0 43 10 4C 02 01 0B vv F7", "REVERB DRY/WET BALANCE=vv"},
    {"R_RETURN", "F0 43 10 4C 02 01 0C vv F7", "REVERB RETURN LEVEL=vv"},
    {"R_PAN", "F0 43 10 4C 02 01 0D vv F7", "REVERB PAN=vv"},
    {"R_DELAY", "F0 43 10 4C 02 01 10 vv F7", "REVERB DELAY=vv"},
    {"R_DENSITY", "F0 43 10 4C 02 01 11 vv F7", "REVERB DENSITY=vv"},
    {"R_REFLECTION", "F0 43 10 4C 02 01 12 vv F7", "REVERB REFLECTION=vv"},
    {"R_FEEDBACK", "F0 43 10 4C 02 01 14 vv F7", "REVERB FEEDBACK=vv"},
    {"C_LFOFREQ", "F0 43 10 4C 02 01 22 vv F7", "CHORUS LFO FREQ=vv"},
    {"C_LFODEPTH", "F0 43 10 4C 02 01 23 vv F7", "CHORUS LFO DEPTH=vv"},
    {"C_FEEDBACK", "F0 43 10 4C 02 01 24 vv F7", "CHORUS FEEDBACK=vv"},
    {"C_DELAY", "F0 43 10 4C 02 01 25 vv F7", "CHORUS DELAY=vv"},
    {"C_EQLOWFREQ", "F0 43 10 4C 02 01 27 vv F7", "CHORUS EQ LOW FREQ=vv"},
    {"C_EQLOWGAIN", "F0 43 10 4C 02 01 28 vv F7", "CHORUS EQ LOW GAIN=vv"},
    {"C_EQHIGHFREQ", "F0 43 10 4C 02 01 29 vv F7", "CHORUS EQ HIGH FREQ=vv"},
    {"C_EQHIGHGAIN", "F0 43 10 4C 02 01 2A vv F7", "CHORUS EQ HIGH GAIN=vv"},
    {"C_DRYWET", "F0 43 10 4C 02 01 2B vv F7", "CHORUS DRY/WET BALANCE=vv"},
    {"C_RETURN", "F0 43 10 4C 02 01 2C vv F7", "CHORUS RETURN LEVEL=vv"},
    {"C_PAN", "F0 43 10 4C 02 01 2D vv F7", "CHORUS PAN=vv"},
    {"C_TOREVERB", "F0 43 10 4C 02 01 2E vv F7", "CHORUS TO REVERB=vv"},
    {"C_LFOPHASE", "F0 43 10 4C 02 01 33 vv F7", "FLANGER LFO PHASE=vv"},
    {"C_INPUTMODE", "F0 43 10 4C 02 01 34 vv F7", "CHORUS INPUT MODE=vv"},
};

// The commands that send no message of their own (a reset of the interface, a pause) and
// the bank selects, whose bytes follow their channel rule: B + channel, 00 (MSB) or 20
// (LSB), the bank; all sixteen channels for a channel that is not one hex digit 0 to F.
inline constexpr std::string_view kCommandsWithoutMessage[] = {"MPU_RESET", "DELAY"};
// Commands that ask and wait for an answer: their request, for address ah am al.
inline constexpr ExpectedMessage kRequestCommands[] = {
    {"XG_REQUEST", "F0 43 30 4C ah am al F7", "XG PARAMETER REQUEST=ahamal"},
    {"XG_DUMP", "F0 43 20 4C ah am al F7", "XG DUMP REQUEST=ahamal"},
};
inline constexpr std::string_view kBankSelectControllers[][2] = {{"BANK_MSB", "00"},
                                                                 {"BANK_LSB", "20"}};

}  // namespace kelvane::testing
