// What every command must send, written out from the message definitions of the command
// set, independent of the program's own tables: the oracle of the table tests and of the
// sample scripts' expected files. In `bytes` and `description`, "vv" stands for the value.
// Every XG and GS message here is written for device number 0 (F0 43 10, F0 41 10).
#pragma once

#include <string>
#include <string_view>

namespace kelvane::testing {

// One row pairs what a script line asks for with the exact bytes and the text that must come of
// it. The members are views of string literals, so a row owns nothing and can be copied freely.
// "vv" stands in both `bytes` and `description` or in neither, so the same value has to be filled
// into both before they are compared.
struct ExpectedMessage {
  // The command name ends at the first "=". What follows is the argument as typed and can hold
  // another "=": in GS_PARAM=400130=04 the argument is 400130=04, an address and its data.
  std::string_view item;  // a command name, or NAME=VALUE for a command that takes a name
  // Two-digit hex bytes in capitals with one space between them. Messages of one command simply
  // follow each other, each from its own F0 to its own F7: AD_VOLUME has two, which differ in the
  // part byte (00, then 01) and both take the same "vv". The small letters of a placeholder cannot
  // be mistaken for a hex digit, as those are all capitals here.
  std::string_view bytes;
  // There are as many descriptions between the "|" signs as messages in `bytes`, in the same
  // order. No description uses "|" for anything else; names with several parts have commas or
  // slashes, as in DELAY L,C,R and DRY/WET.
  std::string_view description;  // several messages: the descriptions joined by "|"
};

// A "vv" row fits only a value that is sent unchanged as one byte. Values that are split or that
// change a checksum stand as rows of their own: V_PARAM1=0D05 is 3333 = 26 * 128 + 5, so it sends
// 1A 05; GS_REVERBLEVEL=40 sums 40 + 01 + 33 + 40 (hex) to 180, 180 % 128 is 52, and 128 - 52
// gives the checksum 4C. Descriptions cannot be derived from the item: R_TYPE=HALL1 reads HALL1,
// but V_TYPE=HALL1 reads HALL 1. Two commands may send the same bytes under different
// descriptions, as GS_PARAM=400130=04 and GS_REVERB=HALL2 do.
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
    // System (XG address 00 00 xx): master tune one nibble a byte, 400 = 0 cent.
    {"XG_MASTERTUNE=0400", "F0 43 10 4C 00 00 00 00 04 00 00 F7", "MASTER TUNE=0400"},
    {"XG_MASTERTUNE=0000", "F0 43 10 4C 00 00 00 00 00 00 00 F7", "MASTER TUNE=0000"},
    {"XG_MASTERTUNE=07FF", "F0 43 10 4C 00 00 00 00 07 0F 0F F7", "MASTER TUNE=07FF"},
    {"XG_TRANSPOSE", "F0 43 10 4C 00 00 06 vv F7", "TRANSPOSE=vv"},
    {"XG_DRUMRESET=00", "F0 43 10 4C 00 00 7D 00 F7", "DRUM SETUP RESET=00"},
    {"XG_DRUMRESET=01", "F0 43 10 4C 00 00 7D 01 F7", "DRUM SETUP RESET=01"},
    // Any XG parameter: all its data bytes in one message.
    {"XG_PARAM=080007=64", "F0 43 10 4C 08 00 07 64 F7", "XG PARAMETER 080007=64"},
    {"XG_PARAM=020140=0500", "F0 43 10 4C 02 01 40 05 00 F7", "XG PARAMETER 020140=0500"},
    {"XG_PARAM=000000=00040000", "F0 43 10 4C 00 00 00 00 04 00 00 F7",
     "XG PARAMETER 000000=00040000"},
    // Variation (XG address 02 01 40-75): the type's MSB and LSB in one message.
    {"V_TYPE=NOEFFECT", "F0 43 10 4C 02 01 40 00 00 F7", "VARIATION TYPE=NO EFFECT"},
    {"V_TYPE=HALL1", "F0 43 10 4C 02 01 40 01 00 F7", "VARIATION TYPE=HALL 1"},
    {"V_TYPE=HALL2", "F0 43 10 4C 02 01 40 01 01 F7", "VARIATION TYPE=HALL 2"},
    {"V_TYPE=ROOM1", "F0 43 10 4C 02 01 40 02 00 F7", "VARIATION TYPE=ROOM 1"},
    {"V_TYPE=ROOM2", "F0 43 10 4C 02 01 40 02 01 F7", "VARIATION TYPE=ROOM 2"},
    {"V_TYPE=ROOM3", "F0 43 10 4C 02 01 40 02 02 F7", "VARIATION TYPE=ROOM 3"},
    {"V_TYPE=STAGE1", "F0 43 10 4C 02 01 40 03 00 F7", "VARIATION TYPE=STAGE 1"},
    {"V_TYPE=STAGE2", "F0 43 10 4C 02 01 40 03 01 F7", "VARIATION TYPE=STAGE 2"},
    {"V_TYPE=PLATE", "F0 43 10 4C 02 01 40 04 00 F7", "VARIATION TYPE=PLATE"},
    {"V_TYPE=DELAYLCR", "F0 43 10 4C 02 01 40 05 00 F7", "VARIATION TYPE=DELAY L,C,R"},
    {"V_TYPE=DELAYLR", "F0 43 10 4C 02 01 40 06 00 F7", "VARIATION TYPE=DELAY L,R"},
    {"V_TYPE=ECHO", "F0 43 10 4C 02 01 40 07 00 F7", "VARIATION TYPE=ECHO"},
    {"V_TYPE=CROSSDELAY", "F0 43 10 4C 02 01 40 08 00 F7", "VARIATION TYPE=CROSS DELAY"},
    {"V_TYPE=EARLYREF1", "F0 43 10 4C 02 01 40 09 00 F7", "VARIATION TYPE=EARLY REF 1"},
    {"V_TYPE=EARLYREF2", "F0 43 10 4C 02 01 40 09 01 F7", "VARIATION TYPE=EARLY REF 2"},
    {"V_TYPE=GATEREVERB", "F0 43 10 4C 02 01 40 0A 00 F7", "VARIATION TYPE=GATE REVERB"},
    {"V_TYPE=REVERSEGATE", "F0 43 10 4C 02 01 40 0B 00 F7", "VARIATION TYPE=REVERSE GATE"},
    {"V_TYPE=KARAOKE1", "F0 43 10 4C 02 01 40 14 00 F7", "VARIATION TYPE=KARAOKE 1"},
    {"V_TYPE=KARAOKE2", "F0 43 10 4C 02 01 40 14 01 F7", "VARIATION TYPE=KARAOKE 2"},
    {"V_TYPE=KARAOKE3", "F0 43 10 4C 02 01 40 14 02 F7", "VARIATION TYPE=KARAOKE 3"},
    {"V_TYPE=THRU", "F0 43 10 4C 02 01 40 40 00 F7", "VARIATION TYPE=THRU"},
    {"V_TYPE=CHORUS1", "F0 43 10 4C 02 01 40 41 00 F7", "VARIATION TYPE=CHORUS 1"},
    {"V_TYPE=CHORUS2", "F0 43 10 4C 02 01 40 41 01 F7", "VARIATION TYPE=CHORUS 2"},
    {"V_TYPE=CHORUS3", "F0 43 10 4C 02 01 40 41 02 F7", "VARIATION TYPE=CHORUS 3"},
    {"V_TYPE=CHORUS4", "F0 43 10 4C 02 01 40 41 08 F7", "VARIATION TYPE=CHORUS 4"},
    {"V_TYPE=CELESTE1", "F0 43 10 4C 02 01 40 42 00 F7", "VARIATION TYPE=CELESTE 1"},
    {"V_TYPE=CELESTE2", "F0 43 10 4C 02 01 40 42 01 F7", "VARIATION TYPE=CELESTE 2"},
    {"V_TYPE=CELESTE3", "F0 43 10 4C 02 01 40 42 02 F7", "VARIATION TYPE=CELESTE 3"},
    {"V_TYPE=CELESTE4", "F0 43 10 4C 02 01 40 42 08 F7", "VARIATION TYPE=CELESTE 4"},
    {"V_TYPE=FLANGER1", "F0 43 10 4C 02 01 40 43 00 F7", "VARIATION TYPE=FLANGER 1"},
    {"V_TYPE=FLANGER2", "F0 43 10 4C 02 01 40 43 01 F7", "VARIATION TYPE=FLANGER 2"},
    {"V_TYPE=FLANGER3", "F0 43 10 4C 02 01 40 43 08 F7", "VARIATION TYPE=FLANGER 3"},
    {"V_TYPE=SYMPHONIC", "F0 43 10 4C 02 01 40 44 00 F7", "VARIATION TYPE=SYMPHONIC"},
    {"V_TYPE=ROTARYSPEAKER", "F0 43 10 4C 02 01 40 45 00 F7", "VARIATION TYPE=ROTARY SPEAKER"},
    {"V_TYPE=TREMOLO", "F0 43 10 4C 02 01 40 46 00 F7", "VARIATION TYPE=TREMOLO"},
    {"V_TYPE=AUTOPAN", "F0 43 10 4C 02 01 40 47 00 F7", "VARIATION TYPE=AUTO PAN"},
    {"V_TYPE=PHASER1", "F0 43 10 4C 02 01 40 48 00 F7", "VARIATION TYPE=PHASER 1"},
    {"V_TYPE=PHASER2", "F0 43 10 4C 02 01 40 48 08 F7", "VARIATION TYPE=PHASER 2"},
    {"V_TYPE=DISTORTION", "F0 43 10 4C 02 01 40 49 00 F7", "VARIATION TYPE=DISTORTION"},
    {"V_TYPE=OVERDRIVE", "F0 43 10 4C 02 01 40 4A 00 F7", "VARIATION TYPE=OVERDRIVE"},
    {"V_TYPE=AMPSIMULATOR", "F0 43 10 4C 02 01 40 4B 00 F7", "VARIATION TYPE=AMP SIMULATOR"},
    {"V_TYPE=3BANDEQMONO", "F0 43 10 4C 02 01 40 4C 00 F7", "VARIATION TYPE=3-BAND EQ (MONO)"},
    {"V_TYPE=2BANDEQSTEREO", "F0 43 10 4C 02 01 40 4D 00 F7", "VARIATION TYPE=2-BAND EQ (STEREO)"},
    {"V_TYPE=AUTOWAHLFO", "F0 43 10 4C 02 01 40 4E 00 F7", "VARIATION TYPE=AUTO WAH (LFO)"},
    // Parameters 1-10: the 14-bit value as two 7-bit bytes, high first, at 42/43 ... 54/55.
    {"V_PARAM1=0D05", "F0 43 10 4C 02 01 42 1A 05 F7", "VARIATION PARAMETER 1=0D05"},
    {"V_PARAM1=3FFF", "F0 43 10 4C 02 01 42 7F 7F F7", "VARIATION PARAMETER 1=3FFF"},
    {"V_PARAM2=0683", "F0 43 10 4C 02 01 44 0D 03 F7", "VARIATION PARAMETER 2=0683"},
    {"V_PARAM3=1388", "F0 43 10 4C 02 01 46 27 08 F7", "VARIATION PARAMETER 3=1388"},
    {"V_PARAM4=1388", "F0 43 10 4C 02 01 48 27 08 F7", "VARIATION PARAMETER 4=1388"},
    {"V_PARAM5=0040", "F0 43 10 4C 02 01 4A 00 40 F7", "VARIATION PARAMETER 5=0040"},
    {"V_PARAM5=007F", "F0 43 10 4C 02 01 4A 00 7F F7", "VARIATION PARAMETER 5=007F"},
    {"V_PARAM6=0040", "F0 43 10 4C 02 01 4C 00 40 F7", "VARIATION PARAMETER 6=0040"},
    {"V_PARAM7=000A", "F0 43 10 4C 02 01 4E 00 0A F7", "VARIATION PARAMETER 7=000A"},
    {"V_PARAM8=0000", "F0 43 10 4C 02 01 50 00 00 F7", "VARIATION PARAMETER 8=0000"},
    {"V_PARAM9=0000", "F0 43 10 4C 02 01 52 00 00 F7", "VARIATION PARAMETER 9=0000"},
    {"V_PARAM10=0040", "F0 43 10 4C 02 01 54 00 40 F7", "VARIATION PARAMETER 10=0040"},
    {"V_PARAM10=0080", "F0 43 10 4C 02 01 54 01 00 F7", "VARIATION PARAMETER 10=0080"},
    {"V_PARAM11", "F0 43 10 4C 02 01 70 vv F7", "VARIATION PARAMETER 11=vv"},
    {"V_PARAM12", "F0 43 10 4C 02 01 71 vv F7", "VARIATION PARAMETER 12=vv"},
    {"V_PARAM13", "F0 43 10 4C 02 01 72 vv F7", "VARIATION PARAMETER 13=vv"},
    {"V_PARAM14", "F0 43 10 4C 02 01 73 vv F7", "VARIATION PARAMETER 14=vv"},
    {"V_PARAM15", "F0 43 10 4C 02 01 74 vv F7", "VARIATION PARAMETER 15=vv"},
    {"V_PARAM16", "F0 43 10 4C 02 01 75 vv F7", "VARIATION PARAMETER 16=vv"},
    {"V_RETURN", "F0 43 10 4C 02 01 56 vv F7", "VARIATION RETURN LEVEL=vv"},
    {"V_PAN=01", "F0 43 10 4C 02 01 57 01 F7", "VARIATION PAN=01"},
    {"V_PAN=40", "F0 43 10 4C 02 01 57 40 F7", "VARIATION PAN=40"},
    {"V_PAN=7F", "F0 43 10 4C 02 01 57 7F F7", "VARIATION PAN=7F"},
    {"V_TOREVERB", "F0 43 10 4C 02 01 58 vv F7", "VARIATION TO REVERB=vv"},
    {"V_TOCHORUS", "F0 43 10 4C 02 01 59 vv F7", "VARIATION TO CHORUS=vv"},
    {"V_CONNECT=INSERTION", "F0 43 10 4C 02 01 5A 00 F7", "VARIATION CONNECTION=INSERTION"},
    {"V_CONNECT=SYSTEM", "F0 43 10 4C 02 01 5A 01 F7", "VARIATION CONNECTION=SYSTEM"},
    {"V_PART=00", "F0 43 10 4C 02 01 5B 00 F7", "VARIATION PART=00"},
    {"V_PART=0F", "F0 43 10 4C 02 01 5B 0F F7", "VARIATION PART=0F"},
    {"V_PART=OFF", "F0 43 10 4C 02 01 5B 7F F7", "VARIATION PART=OFF"},
    {"V_MWDEPTH", "F0 43 10 4C 02 01 5C vv F7", "VARIATION MW DEPTH=vv"},
    {"V_BENDDEPTH", "F0 43 10 4C 02 01 5D vv F7", "VARIATION BEND DEPTH=vv"},
    {"V_ATDEPTH", "F0 43 10 4C 02 01 5E vv F7", "VARIATION AT DEPTH=vv"},
    {"V_AC1DEPTH", "F0 43 10 4C 02 01 5F vv F7", "VARIATION AC1 DEPTH=vv"},
    {"V_AC2DEPTH", "F0 43 10 4C 02 01 60 vv F7", "VARIATION AC2 DEPTH=vv"},
    // GS DT1: checksum (128 - sum % 128) % 128 over address and data; sums of 80 (00) and 7F (01).
    {"GS_PARAM=400130=04", "F0 41 10 42 12 40 01 30 04 0B F7", "GS PARAMETER 400130=04"},
    {"GS_PARAM=40013F=00", "F0 41 10 42 12 40 01 3F 00 00 F7", "GS PARAMETER 40013F=00"},
    {"GS_PARAM=40013E=00", "F0 41 10 42 12 40 01 3E 00 01 F7", "GS PARAMETER 40013E=00"},
    {"GS_PARAM=400133=4040", "F0 41 10 42 12 40 01 33 40 40 0C F7", "GS PARAMETER 400133=4040"},
    // Twelve data bytes (a part's scale tuning) and sixteen (the voice reserve), one message.
    {"GS_PARAM=401140=404040404040404040404040",
     "F0 41 10 42 12 40 11 40 40 40 40 40 40 40 40 40 40 40 40 40 6F F7",
     "GS PARAMETER 401140=404040404040404040404040"},
    {"GS_PARAM=400110=02020202020202020202020202020202",
     "F0 41 10 42 12 40 01 10 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 0F F7",
     "GS PARAMETER 400110=02020202020202020202020202020202"},
    {"GS_PARAM=400000=01020304", "F0 41 10 42 12 40 00 00 01 02 03 04 36 F7",
     "GS PARAMETER 400000=01020304"},
    {"GS_REVERBLEVEL=00", "F0 41 10 42 12 40 01 33 00 0C F7", "GS REVERB LEVEL=00"},
    {"GS_REVERBLEVEL=40", "F0 41 10 42 12 40 01 33 40 4C F7", "GS REVERB LEVEL=40"},
    {"GS_REVERBLEVEL=7F", "F0 41 10 42 12 40 01 33 7F 0D F7", "GS REVERB LEVEL=7F"},
    {"GS_REVERBTIME=00", "F0 41 10 42 12 40 01 34 00 0B F7", "GS REVERB TIME=00"},
    {"GS_REVERBTIME=40", "F0 41 10 42 12 40 01 34 40 4B F7", "GS REVERB TIME=40"},
    {"GS_REVERBTIME=7F", "F0 41 10 42 12 40 01 34 7F 0C F7", "GS REVERB TIME=7F"},
    {"GS_CHORUSLEVEL=00", "F0 41 10 42 12 40 01 3A 00 05 F7", "GS CHORUS LEVEL=00"},
    {"GS_CHORUSLEVEL=40", "F0 41 10 42 12 40 01 3A 40 45 F7", "GS CHORUS LEVEL=40"},
    {"GS_CHORUSLEVEL=7F", "F0 41 10 42 12 40 01 3A 7F 06 F7", "GS CHORUS LEVEL=7F"},
    {"GS_REVERB=ROOM1", "F0 41 10 42 12 40 01 30 00 0F F7", "GS REVERB=ROOM 1"},
    {"GS_REVERB=ROOM2", "F0 41 10 42 12 40 01 30 01 0E F7", "GS REVERB=ROOM 2"},
    {"GS_REVERB=ROOM3", "F0 41 10 42 12 40 01 30 02 0D F7", "GS REVERB=ROOM 3"},
    {"GS_REVERB=HALL1", "F0 41 10 42 12 40 01 30 03 0C F7", "GS REVERB=HALL 1"},
    {"GS_REVERB=HALL2", "F0 41 10 42 12 40 01 30 04 0B F7", "GS REVERB=HALL 2"},
    {"GS_REVERB=PLATE", "F0 41 10 42 12 40 01 30 05 0A F7", "GS REVERB=PLATE"},
    {"GS_REVERB=DELAY", "F0 41 10 42 12 40 01 30 06 09 F7", "GS REVERB=DELAY"},
    {"GS_REVERB=PANNINGDELAY", "F0 41 10 42 12 40 01 30 07 08 F7", "GS REVERB=PANNING DELAY"},
    {"GS_CHORUS=CHORUS1", "F0 41 10 42 12 40 01 38 00 07 F7", "GS CHORUS=CHORUS 1"},
    {"GS_CHORUS=CHORUS2", "F0 41 10 42 12 40 01 38 01 06 F7", "GS CHORUS=CHORUS 2"},
    {"GS_CHORUS=CHORUS3", "F0 41 10 42 12 40 01 38 02 05 F7", "GS CHORUS=CHORUS 3"},
    {"GS_CHORUS=CHORUS4", "F0 41 10 42 12 40 01 38 03 04 F7", "GS CHORUS=CHORUS 4"},
    {"GS_CHORUS=FEEDBACKCHORUS", "F0 41 10 42 12 40 01 38 04 03 F7", "GS CHORUS=FEEDBACK CHORUS"},
    {"GS_CHORUS=FLANGER", "F0 41 10 42 12 40 01 38 05 02 F7", "GS CHORUS=FLANGER"},
    {"GS_CHORUS=SHORTDELAY", "F0 41 10 42 12 40 01 38 06 01 F7", "GS CHORUS=SHORT DELAY"},
    {"GS_CHORUS=SHORTDELAYFB", "F0 41 10 42 12 40 01 38 07 00 F7", "GS CHORUS=SHORT DELAY (FB)"},
};

// The MULTI PART commands (XG address 08 pp xx): NAME=part=value sends to part pp, "p" in the
// description is the part's digit; a part that is not one hex digit 0 to F means all sixteen,
// one message each, 0 first. A value "vv" stands for any data byte.
struct ExpectedPartMessage {
  // The command alone, without part or value. It does not identify a row: P_DETUNE has four, so a
  // row is told by its name and value together.
  std::string_view name;
  // What the script gives after the part: a hex number, a word such as DRUM or OFF, or "vv". For
  // "vv" a real data byte has to be chosen and put both into the command and, through Filled, into
  // the two texts below. Any other value is already worked into them, and Filled then finds no
  // "vv" to replace.
  std::string_view value;
  // "pp" is the middle byte of the address 08 pp xx. These messages carry no checksum, so putting
  // in another part changes that one byte and nothing else in the message.
  std::string_view bytes;
  // The capital P before the "=" is literal text and only the small p is the placeholder; the
  // search in Replaced tells capitals from small letters. A new description must therefore hold no
  // other small p, or the part's digit would land there too.
  std::string_view description;
};

// Each row describes one part's message; a command for all parts has to be expanded by filling the
// row sixteen times, with 0 to F in order. For part 3, P_DETUNE with 8A gives F0 43 10 4C 08 03 09
// 08 0A F7 and "P=3 DETUNE=8A": the value's two digits go out as the separate bytes 08 and 0A,
// which is why detune has fixed rows instead of a "vv" one. Words are mapped the same way: P_MODE
// with DRUMS1 sends 02, and P_RCVCHANNEL with OFF sends 7F while its description keeps the word.
inline constexpr ExpectedPartMessage kExpectedPartMessages[] = {
    {"P_RCVCHANNEL", "00", "F0 43 10 4C 08 pp 04 00 F7", "P=p RECEIVE CHANNEL=00"},
    {"P_RCVCHANNEL", "09", "F0 43 10 4C 08 pp 04 09 F7", "P=p RECEIVE CHANNEL=09"},
    {"P_RCVCHANNEL", "0F", "F0 43 10 4C 08 pp 04 0F F7", "P=p RECEIVE CHANNEL=0F"},
    {"P_RCVCHANNEL", "OFF", "F0 43 10 4C 08 pp 04 7F F7", "P=p RECEIVE CHANNEL=OFF"},
    {"P_MODE", "NORMAL", "F0 43 10 4C 08 pp 07 00 F7", "P=p PART MODE=NORMAL"},
    {"P_MODE", "DRUM", "F0 43 10 4C 08 pp 07 01 F7", "P=p PART MODE=DRUM"},
    {"P_MODE", "DRUMS1", "F0 43 10 4C 08 pp 07 02 F7", "P=p PART MODE=DRUMS1"},
    {"P_MODE", "DRUMS2", "F0 43 10 4C 08 pp 07 03 F7", "P=p PART MODE=DRUMS2"},
    {"P_BANK_MSB", "vv", "F0 43 10 4C 08 pp 01 vv F7", "P=p BANK MSB=vv"},
    {"P_BANK_LSB", "vv", "F0 43 10 4C 08 pp 02 vv F7", "P=p BANK LSB=vv"},
    {"P_PROGRAM", "vv", "F0 43 10 4C 08 pp 03 vv F7", "P=p PROGRAM=vv"},
    {"P_NOTESHIFT", "vv", "F0 43 10 4C 08 pp 08 vv F7", "P=p NOTE SHIFT=vv"},
    // Detune: one nibble a byte, 80 = 0 Hz.
    {"P_DETUNE", "80", "F0 43 10 4C 08 pp 09 08 00 F7", "P=p DETUNE=80"},
    {"P_DETUNE", "00", "F0 43 10 4C 08 pp 09 00 00 F7", "P=p DETUNE=00"},
    {"P_DETUNE", "FF", "F0 43 10 4C 08 pp 09 0F 0F F7", "P=p DETUNE=FF"},
    {"P_DETUNE", "8A", "F0 43 10 4C 08 pp 09 08 0A F7", "P=p DETUNE=8A"},
    {"P_VOLUME", "vv", "F0 43 10 4C 08 pp 0B vv F7", "P=p VOLUME=vv"},
    {"P_PAN", "vv", "F0 43 10 4C 08 pp 0E vv F7", "P=p PAN=vv"},
    {"P_DRY", "vv", "F0 43 10 4C 08 pp 11 vv F7", "P=p DRY LEVEL=vv"},
    {"P_CHORUS", "vv", "F0 43 10 4C 08 pp 12 vv F7", "P=p CHORUS SEND=vv"},
    {"P_REVERB", "vv", "F0 43 10 4C 08 pp 13 vv F7", "P=p REVERB SEND=vv"},
    {"P_VARIATION", "vv", "F0 43 10 4C 08 pp 14 vv F7", "P=p VARIATION SEND=vv"},
    {"P_VIBRATE", "vv", "F0 43 10 4C 08 pp 15 vv F7", "P=p VIBRATO RATE=vv"},
    {"P_VIBDEPTH", "vv", "F0 43 10 4C 08 pp 16 vv F7", "P=p VIBRATO DEPTH=vv"},
    {"P_VIBDELAY", "vv", "F0 43 10 4C 08 pp 17 vv F7", "P=p VIBRATO DELAY=vv"},
    {"P_CUTOFF", "vv", "F0 43 10 4C 08 pp 18 vv F7", "P=p FILTER CUTOFF=vv"},
    {"P_RESONANCE", "vv", "F0 43 10 4C 08 pp 19 vv F7", "P=p FILTER RESONANCE=vv"},
    {"P_ATTACK", "vv", "F0 43 10 4C 08 pp 1A vv F7", "P=p EG ATTACK=vv"},
    {"P_DECAY", "vv", "F0 43 10 4C 08 pp 1B vv F7", "P=p EG DECAY=vv"},
    {"P_RELEASE", "vv", "F0 43 10 4C 08 pp 1C vv F7", "P=p EG RELEASE=vv"},
    // Bend range: -24 to +24 semitones, 40 = 0.
    {"P_BENDRANGE", "28", "F0 43 10 4C 08 pp 23 28 F7", "P=p BEND RANGE=28"},
    {"P_BENDRANGE", "42", "F0 43 10 4C 08 pp 23 42 F7", "P=p BEND RANGE=42"},
    {"P_BENDRANGE", "4C", "F0 43 10 4C 08 pp 23 4C F7", "P=p BEND RANGE=4C"},
    {"P_BENDRANGE", "58", "F0 43 10 4C 08 pp 23 58 F7", "P=p BEND RANGE=58"},
};

// `text` with every `from` put as `to`.
inline std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  // The edits go into a copy of its own, since the view passed in usually shows a constant table's
  // literal.
  std::string result(text);
  // `at` is an index, not an iterator, so it stays usable when a replacement changes the length or
  // moves the string's storage. `from` must not be empty: find reports an empty text at every
  // position up to the end, so the loop would keep inserting `to` and never finish.
  for (size_t at = result.find(from); at != std::string::npos; at = result.find(from, at)) {
    // `to` may be longer or shorter than `from`; the rest of the string moves along, and the next
    // search sees it at its new place.
    result.replace(at, from.size(), to);
    // The search goes on behind the inserted text, so `to` is never searched itself. Without this
    // step a `to` that contains `from` would be found again for ever. In "vv F7 F0 vv" with 64 for
    // "vv", the first match is at 0, the search resumes at 2 and finds the second at 9.
    at += to.size();
  }
  // Text without any `from` comes back unchanged. Filled relies on this for rows with fixed values
  // and for descriptions, which have no "pp".
  return result;
}

// An oracle's message for one part or note, `argument`, and `value`: "vv" is the value, "pp"
// the part 0 to F as a data byte (0 and its digit) and "p" its digit, "rr" the note (two hex
// digits, as given).
inline std::string Filled(std::string_view text, std::string_view argument,
                          std::string_view value) {
  // The value goes in first, at every "vv", so a command with two messages gets it in both. The
  // later replacements then run over the value as well: it must hold no small "p" when a part is
  // filled in, and no "rr" when a note is. Hex digits and the tables' words in capitals meet this.
  std::string filled = Replaced(text, "vv", value);
  // The length of `argument` alone decides what it is: two characters are a note, anything else is
  // taken as a part. A part must therefore be passed as its single digit, A and not 0A; with 0A,
  // "pp" and "p" would stay in the text.
  if (argument.size() == 2) return Replaced(filled, "rr", argument);
  // "pp" has to go before "p". For part A and value 64, F0 43 10 4C 08 pp 0B vv F7 becomes F0 43
  // 10 4C 08 0A 0B 64 F7; with "p" first, each half of "pp" would turn into A and the address byte
  // would read AA. The inner result holds no "p" any more in such bytes, so the outer call leaves
  // them alone and matters for the description: "P=p VOLUME=vv" becomes "P=A VOLUME=64". The digit
  // is used as given, so a small a would not match the capitals of the tables.
  return Replaced(Replaced(filled, "pp", std::string("0").append(argument)), "p", argument);
}

// The commands that send no message of their own (a reset of the interface, a pause) and
// the bank selects, whose bytes follow their channel rule: B + channel, 00 (MSB) or 20
// (LSB), the bank; all sixteen channels for a channel that is not one hex digit 0 to F.
inline constexpr std::string_view kCommandsWithoutMessage[] = {"MPU_RESET", "DELAY"};
// Commands that ask and wait for an answer: their request, for address ah am al.
inline constexpr ExpectedMessage kRequestCommands[] = {
    {"XG_REQUEST", "F0 43 30 4C ah am al F7", "XG PARAMETER REQUEST=ahamal"},
    {"XG_DUMP", "F0 43 20 4C ah am al F7", "XG DUMP REQUEST=ahamal"},
};
// Each pair is the command and the second byte of its message. These are three-byte channel
// messages without F0 and F7, and the channel is half of the first byte, so "pp" cannot express it
// and the test has to build them. Bank 40 on channel 3 gives B3 00 40 for BANK_MSB and B3 20 40
// for BANK_LSB; for all channels the first byte runs through B0 to BF.
inline constexpr std::string_view kBankSelectControllers[][2] = {{"BANK_MSB", "00"},
                                                                 {"BANK_LSB", "20"}};

}  // namespace kelvane::testing
