// XG and GS parameters by address: the variation block, the multi-part block, the system
// rows, any XG parameter (XG_PARAM) and any GS parameter (GS_PARAM, with its checksum).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/command.h"

namespace kelvane {

// Value rules of parameter rows (commands/command_table.h).
namespace value_rules {
inline constexpr ValueRule kDataByte{};
inline constexpr ValueRule kPan{.low = 0x01, .range = "01 to 7F"};  // L63 ... C (40) ... R63
inline constexpr ValueRule kPartNumber{.high = 0x0F, .range = "00 to 0F or OFF"};
inline constexpr ValueRule kPartMode{.digits = 0};  // names only
inline constexpr ValueRule kNamesOnly{.digits = 0};
inline constexpr ValueRule kSemitones{.low = 0x28, .high = 0x58, .range = "28 to 58"};  // 40 = 0
inline constexpr ValueRule kDrumSetup{.high = 0x01, .range = "00 to 01"};
inline constexpr ValueRule kFourteenBits{.digits = 4,
                                         .high = 0x3FFF,
                                         .encoding = Encoding::kSevenBitPair,
                                         .bytes = 2,
                                         .range = "0000 to 3FFF"};
inline constexpr ValueRule kDetune{
    .high = 0xFF, .encoding = Encoding::kNibbles, .bytes = 2, .range = "00 to FF"};
inline constexpr ValueRule kMasterTune{.digits = 4,
                                       .high = 0x07FF,
                                       .encoding = Encoding::kNibbles,
                                       .bytes = 4,
                                       .range = "0000 to 07FF"};
inline constexpr ValueRule kSwitch{.high = 0x01, .range = "00 to 01"};  // off, on
inline constexpr ValueRule kUpTo02{.high = 0x02, .range = "00 to 02"};
inline constexpr ValueRule kElementReserve{.high = 0x20, .range = "00 to 20"};
inline constexpr ValueRule kControllerNumber{.high = 0x5F, .range = "00 to 5F"};
inline constexpr ValueRule kFromOne{.low = 0x01, .range = "01 to 7F"};
inline constexpr ValueRule kEqGain{.low = 0x34, .high = 0x4C, .range = "34 to 4C"};  // 40 = 0 dB
inline constexpr ValueRule kEqFrequency{.high = 0x3C, .range = "00 to 3C"};
// Two data bytes, four digits: a GS tone (bank, program), an effect type (MSB, LSB).
inline constexpr ValueRule kTwoBytes{.digits = 4,
                                     .high = 0x7F7F,
                                     .encoding = Encoding::kBytes,
                                     .bytes = 2,
                                     .range = "0000 to 7F7F, each byte 00 to 7F"};
inline constexpr ValueRule kGsMasterTune{.digits = 4,
                                         .low = 0x0018,
                                         .high = 0x07E8,
                                         .encoding = Encoding::kNibbles,
                                         .bytes = 4,
                                         .range = "0018 to 07E8"};
// XG_PARAM, GS_PARAM
inline constexpr std::string_view kAddressAndDataRange =
    "three address bytes, then one to four data bytes, each 00 to 7F";
inline constexpr std::string_view kGsAddressAndDataRange =
    "three address bytes, then one to sixteen data bytes, each 00 to 7F";
}  // namespace value_rules

// The variation types of basic XG, by name: the type's MSB and LSB in one message to 02 01 40.
inline constexpr std::array kVariationTypes{
    NamedMessage{"NOEFFECT", "F0 43 10 4C 02 01 40 00 00 F7", "VARIATION TYPE=NO EFFECT"},
    NamedMessage{"HALL1", "F0 43 10 4C 02 01 40 01 00 F7", "VARIATION TYPE=HALL 1"},
    NamedMessage{"HALL2", "F0 43 10 4C 02 01 40 01 01 F7", "VARIATION TYPE=HALL 2"},
    NamedMessage{"ROOM1", "F0 43 10 4C 02 01 40 02 00 F7", "VARIATION TYPE=ROOM 1"},
    NamedMessage{"ROOM2", "F0 43 10 4C 02 01 40 02 01 F7", "VARIATION TYPE=ROOM 2"},
    NamedMessage{"ROOM3", "F0 43 10 4C 02 01 40 02 02 F7", "VARIATION TYPE=ROOM 3"},
    NamedMessage{"STAGE1", "F0 43 10 4C 02 01 40 03 00 F7", "VARIATION TYPE=STAGE 1"},
    NamedMessage{"STAGE2", "F0 43 10 4C 02 01 40 03 01 F7", "VARIATION TYPE=STAGE 2"},
    NamedMessage{"PLATE", "F0 43 10 4C 02 01 40 04 00 F7", "VARIATION TYPE=PLATE"},
    NamedMessage{"DELAYLCR", "F0 43 10 4C 02 01 40 05 00 F7", "VARIATION TYPE=DELAY L,C,R"},
    NamedMessage{"DELAYLR", "F0 43 10 4C 02 01 40 06 00 F7", "VARIATION TYPE=DELAY L,R"},
    NamedMessage{"ECHO", "F0 43 10 4C 02 01 40 07 00 F7", "VARIATION TYPE=ECHO"},
    NamedMessage{"CROSSDELAY", "F0 43 10 4C 02 01 40 08 00 F7", "VARIATION TYPE=CROSS DELAY"},
    NamedMessage{"EARLYREF1", "F0 43 10 4C 02 01 40 09 00 F7", "VARIATION TYPE=EARLY REF 1"},
    NamedMessage{"EARLYREF2", "F0 43 10 4C 02 01 40 09 01 F7", "VARIATION TYPE=EARLY REF 2"},
    NamedMessage{"GATEREVERB", "F0 43 10 4C 02 01 40 0A 00 F7", "VARIATION TYPE=GATE REVERB"},
    NamedMessage{"REVERSEGATE", "F0 43 10 4C 02 01 40 0B 00 F7", "VARIATION TYPE=REVERSE GATE"},
    NamedMessage{"KARAOKE1", "F0 43 10 4C 02 01 40 14 00 F7", "VARIATION TYPE=KARAOKE 1"},
    NamedMessage{"KARAOKE2", "F0 43 10 4C 02 01 40 14 01 F7", "VARIATION TYPE=KARAOKE 2"},
    NamedMessage{"KARAOKE3", "F0 43 10 4C 02 01 40 14 02 F7", "VARIATION TYPE=KARAOKE 3"},
    NamedMessage{"THRU", "F0 43 10 4C 02 01 40 40 00 F7", "VARIATION TYPE=THRU"},
    NamedMessage{"CHORUS1", "F0 43 10 4C 02 01 40 41 00 F7", "VARIATION TYPE=CHORUS 1"},
    NamedMessage{"CHORUS2", "F0 43 10 4C 02 01 40 41 01 F7", "VARIATION TYPE=CHORUS 2"},
    NamedMessage{"CHORUS3", "F0 43 10 4C 02 01 40 41 02 F7", "VARIATION TYPE=CHORUS 3"},
    NamedMessage{"CHORUS4", "F0 43 10 4C 02 01 40 41 08 F7", "VARIATION TYPE=CHORUS 4"},
    NamedMessage{"CELESTE1", "F0 43 10 4C 02 01 40 42 00 F7", "VARIATION TYPE=CELESTE 1"},
    NamedMessage{"CELESTE2", "F0 43 10 4C 02 01 40 42 01 F7", "VARIATION TYPE=CELESTE 2"},
    NamedMessage{"CELESTE3", "F0 43 10 4C 02 01 40 42 02 F7", "VARIATION TYPE=CELESTE 3"},
    NamedMessage{"CELESTE4", "F0 43 10 4C 02 01 40 42 08 F7", "VARIATION TYPE=CELESTE 4"},
    NamedMessage{"FLANGER1", "F0 43 10 4C 02 01 40 43 00 F7", "VARIATION TYPE=FLANGER 1"},
    NamedMessage{"FLANGER2", "F0 43 10 4C 02 01 40 43 01 F7", "VARIATION TYPE=FLANGER 2"},
    NamedMessage{"FLANGER3", "F0 43 10 4C 02 01 40 43 08 F7", "VARIATION TYPE=FLANGER 3"},
    NamedMessage{"SYMPHONIC", "F0 43 10 4C 02 01 40 44 00 F7", "VARIATION TYPE=SYMPHONIC"},
    NamedMessage{"ROTARYSPEAKER", "F0 43 10 4C 02 01 40 45 00 F7", "VARIATION TYPE=ROTARY SPEAKER"},
    NamedMessage{"TREMOLO", "F0 43 10 4C 02 01 40 46 00 F7", "VARIATION TYPE=TREMOLO"},
    NamedMessage{"AUTOPAN", "F0 43 10 4C 02 01 40 47 00 F7", "VARIATION TYPE=AUTO PAN"},
    NamedMessage{"PHASER1", "F0 43 10 4C 02 01 40 48 00 F7", "VARIATION TYPE=PHASER 1"},
    NamedMessage{"PHASER2", "F0 43 10 4C 02 01 40 48 08 F7", "VARIATION TYPE=PHASER 2"},
    NamedMessage{"DISTORTION", "F0 43 10 4C 02 01 40 49 00 F7", "VARIATION TYPE=DISTORTION"},
    NamedMessage{"OVERDRIVE", "F0 43 10 4C 02 01 40 4A 00 F7", "VARIATION TYPE=OVERDRIVE"},
    NamedMessage{"AMPSIMULATOR", "F0 43 10 4C 02 01 40 4B 00 F7", "VARIATION TYPE=AMP SIMULATOR"},
    NamedMessage{"3BANDEQMONO", "F0 43 10 4C 02 01 40 4C 00 F7", "VARIATION TYPE=3-BAND EQ (MONO)"},
    NamedMessage{"2BANDEQSTEREO", "F0 43 10 4C 02 01 40 4D 00 F7",
                 "VARIATION TYPE=2-BAND EQ (STEREO)"},
    NamedMessage{"AUTOWAHLFO", "F0 43 10 4C 02 01 40 4E 00 F7", "VARIATION TYPE=AUTO WAH (LFO)"},
    // The MU series' types; "(1)": one source's name or LSB.
    NamedMessage{"AUTOWAHDIST", "F0 43 10 4C 02 01 40 4E 01 F7",
                 "VARIATION TYPE=AUTO WAH+DISTORTION", "(MU series)"},
    NamedMessage{"AUTOWAHOD", "F0 43 10 4C 02 01 40 4E 02 F7", "VARIATION TYPE=AUTO WAH+OVERDRIVE",
                 "(MU series)"},
    NamedMessage{"PITCHCHANGE1", "F0 43 10 4C 02 01 40 50 00 F7", "VARIATION TYPE=PITCH CHANGE 1",
                 "(MU series)"},
    NamedMessage{"PITCHCHANGE2", "F0 43 10 4C 02 01 40 50 01 F7", "VARIATION TYPE=PITCH CHANGE 2",
                 "(MU series)"},
    NamedMessage{"AURALENHANCER", "F0 43 10 4C 02 01 40 51 00 F7", "VARIATION TYPE=AURAL ENHANCER",
                 "(MU series) (1)"},
    NamedMessage{"TOUCHWAH1", "F0 43 10 4C 02 01 40 52 00 F7", "VARIATION TYPE=TOUCH WAH 1",
                 "(MU series)"},
    NamedMessage{"TOUCHWAH2", "F0 43 10 4C 02 01 40 52 01 F7", "VARIATION TYPE=TOUCH WAH 2",
                 "(MU series) (1)"},
    NamedMessage{"TOUCHWAHDIST", "F0 43 10 4C 02 01 40 52 02 F7", "VARIATION TYPE=TOUCH WAH+DIST",
                 "(MU series) (1)"},
    NamedMessage{"TOUCHWAHOD", "F0 43 10 4C 02 01 40 52 03 F7", "VARIATION TYPE=TOUCH WAH+OD",
                 "(MU series) (1)"},
    NamedMessage{"COMPRESSOR", "F0 43 10 4C 02 01 40 53 00 F7", "VARIATION TYPE=COMPRESSOR",
                 "(MU series)"},
    NamedMessage{"NOISEGATE", "F0 43 10 4C 02 01 40 54 00 F7", "VARIATION TYPE=NOISE GATE",
                 "(MU series)"},
    NamedMessage{"VOICECANCEL", "F0 43 10 4C 02 01 40 55 00 F7", "VARIATION TYPE=VOICE CANCEL",
                 "(MU series)"},
    NamedMessage{"2WAYROTARYSPEAKER", "F0 43 10 4C 02 01 40 56 00 F7",
                 "VARIATION TYPE=2-WAY ROTARY SPEAKER", "(MU series)"},
    NamedMessage{"ENSEMBLEDETUNE", "F0 43 10 4C 02 01 40 57 00 F7",
                 "VARIATION TYPE=ENSEMBLE DETUNE", "(MU series)"},
    NamedMessage{"AMBIENCE", "F0 43 10 4C 02 01 40 58 00 F7", "VARIATION TYPE=AMBIENCE",
                 "(MU series)"},
    NamedMessage{"TALKINGSIMULATOR", "F0 43 10 4C 02 01 40 5D 00 F7",
                 "VARIATION TYPE=TALKING SIMULATOR", "(MU series) (1)"},
    NamedMessage{"LOFI", "F0 43 10 4C 02 01 40 5E 00 F7", "VARIATION TYPE=LO-FI", "(MU series)"},
    NamedMessage{"DISTORTIONDELAY", "F0 43 10 4C 02 01 40 5F 00 F7",
                 "VARIATION TYPE=DISTORTION+DELAY", "(MU series)"},
    NamedMessage{"OVERDRIVEDELAY", "F0 43 10 4C 02 01 40 5F 01 F7",
                 "VARIATION TYPE=OVERDRIVE+DELAY", "(MU series) (1)"},
    NamedMessage{"COMPDISTDELAY", "F0 43 10 4C 02 01 40 60 00 F7", "VARIATION TYPE=COMP+DIST+DELAY",
                 "(MU series)"},
    NamedMessage{"COMPODDELAY", "F0 43 10 4C 02 01 40 60 01 F7", "VARIATION TYPE=COMP+OD+DELAY",
                 "(MU series) (1)"},
    NamedMessage{"WAHDISTDELAY", "F0 43 10 4C 02 01 40 61 00 F7", "VARIATION TYPE=WAH+DIST+DELAY",
                 "(MU series)"},
    NamedMessage{"WAHODDELAY", "F0 43 10 4C 02 01 40 61 01 F7", "VARIATION TYPE=WAH+OD+DELAY",
                 "(MU series) (1)"},
};

// These are whole messages to 02 01 5A with a single data byte, nine bytes in all, where a
// variation type has two data bytes and takes ten. XG parameter changes carry no checksum, so a
// new entry needs only its data byte changed.
inline constexpr std::array kVariationConnections{
    NamedMessage{"INSERTION", "F0 43 10 4C 02 01 5A 00 F7", "VARIATION CONNECTION=INSERTION"},
    NamedMessage{"SYSTEM", "F0 43 10 4C 02 01 5A 01 F7", "VARIATION CONNECTION=SYSTEM"},
};

// GS reverb and chorus macros (DT1 to 40 01 30 and 40 01 38), checksum included.
inline constexpr std::array kGsReverbMacros{
    NamedMessage{"ROOM1", "F0 41 10 42 12 40 01 30 00 0F F7", "GS REVERB=ROOM 1"},
    NamedMessage{"ROOM2", "F0 41 10 42 12 40 01 30 01 0E F7", "GS REVERB=ROOM 2"},
    NamedMessage{"ROOM3", "F0 41 10 42 12 40 01 30 02 0D F7", "GS REVERB=ROOM 3"},
    NamedMessage{"HALL1", "F0 41 10 42 12 40 01 30 03 0C F7", "GS REVERB=HALL 1"},
    NamedMessage{"HALL2", "F0 41 10 42 12 40 01 30 04 0B F7", "GS REVERB=HALL 2"},
    NamedMessage{"PLATE", "F0 41 10 42 12 40 01 30 05 0A F7", "GS REVERB=PLATE"},
    NamedMessage{"DELAY", "F0 41 10 42 12 40 01 30 06 09 F7", "GS REVERB=DELAY"},
    NamedMessage{"PANNINGDELAY", "F0 41 10 42 12 40 01 30 07 08 F7", "GS REVERB=PANNING DELAY"},
};

// The address bytes add up to 79 (40 + 01 + 38), so macro and checksum together make 07: macro 03
// gives 7C and needs 04. The last entry reaches 80 by itself, and its checksum is 00. Whoever
// edits an address or a macro here has to work out the checksum anew, as it is part of the text.
inline constexpr std::array kGsChorusMacros{
    NamedMessage{"CHORUS1", "F0 41 10 42 12 40 01 38 00 07 F7", "GS CHORUS=CHORUS 1"},
    NamedMessage{"CHORUS2", "F0 41 10 42 12 40 01 38 01 06 F7", "GS CHORUS=CHORUS 2"},
    NamedMessage{"CHORUS3", "F0 41 10 42 12 40 01 38 02 05 F7", "GS CHORUS=CHORUS 3"},
    NamedMessage{"CHORUS4", "F0 41 10 42 12 40 01 38 03 04 F7", "GS CHORUS=CHORUS 4"},
    NamedMessage{"FEEDBACKCHORUS", "F0 41 10 42 12 40 01 38 04 03 F7", "GS CHORUS=FEEDBACK CHORUS"},
    NamedMessage{"FLANGER", "F0 41 10 42 12 40 01 38 05 02 F7", "GS CHORUS=FLANGER"},
    NamedMessage{"SHORTDELAY", "F0 41 10 42 12 40 01 38 06 01 F7", "GS CHORUS=SHORT DELAY"},
    NamedMessage{"SHORTDELAYFB", "F0 41 10 42 12 40 01 38 07 00 F7", "GS CHORUS=SHORT DELAY (FB)"},
};

// Names a parameter takes in place of a number: the data bytes, and what is shown.
inline constexpr std::array kOff{NamedMessage{"OFF", "7F", "OFF"}};
inline constexpr std::array kGsOff{NamedMessage{"OFF", "10", "OFF"}};  // GS Rx. channel
// The MULTI EQ types (02 40 00); POPS and CONCERT are one source's names (another: POP,
// CLASSIC).
inline constexpr std::array kEqTypes{
    NamedMessage{"FLAT", "00", "FLAT", "(MU series)"},
    NamedMessage{"JAZZ", "01", "JAZZ", "(MU series)"},
    NamedMessage{"POPS", "02", "POPS", "(MU series) (1)"},
    NamedMessage{"ROCK", "03", "ROCK", "(MU series)"},
    NamedMessage{"CONCERT", "04", "CONCERT", "(MU series) (1)"},
};
// The hex text here is the data byte alone, without F0, address or F7, unlike the tables above,
// whose entries are complete messages. The address has to come from elsewhere, as the separate
// arguments of ParameterMessage show. The array takes its size from the list, so an added mode
// needs no count.
inline constexpr std::array kPartModes{
    NamedMessage{"NORMAL", "00", "NORMAL"},
    NamedMessage{"DRUM", "01", "DRUM"},
    NamedMessage{"DRUMS1", "02", "DRUMS1"},
    NamedMessage{"DRUMS2", "03", "DRUMS2"},
};

// The message of a parameter at `address` (three bytes, high first) with its data bytes, as
// hex text for device 0.
std::string ParameterMessage(Framing framing, uint32_t address, std::span<const uint8_t> data);

// The data bytes of `value` by the command's names or value rule, or nothing.
std::optional<std::vector<uint8_t>> ParameterData(const Command& command, std::string_view value);

// The most data bytes one message of XG_PARAM (4) or GS_PARAM (16: scale tuning is 12, the
// voice reserve 16) carries.
constexpr size_t MostDataBytes(Framing framing) { return framing == Framing::kGs ? 16 : 4; }

// The drum notes a drum setup row takes.
inline constexpr uint8_t kFirstDrumNote = 0x0D;
inline constexpr uint8_t kLastDrumNote = 0x5B;

// The parts or notes a part or drum row's Value1 names, first to last, one message each: a
// part 0-F (one hex digit, zero-filled) or "*" for all sixteen; a note 0D-5B as two hex
// digits, or "*" for all of them; anything else nothing (refused). Every row that takes a
// part or a note is read here.
struct Arguments {
  uint8_t first;
  uint8_t last;
};
std::optional<Arguments> ArgumentsOf(const Command& command, std::string_view value);

// The GS block of part 0-F: the tenth part (9) is block 0, parts 0-8 blocks 1-9, parts A-F
// blocks A-F.
uint8_t GsBlock(uint8_t part);

// The address of a part or drum row's parameter for one part or note.
uint32_t ArgumentAddress(const Command& command, uint8_t argument);

// How a part or note is announced before the row's description: "P=5 ", "S=1 N=24 ".
std::string ArgumentShown(const Command& command, uint8_t argument);

// The handlers of the parameter rows of kCommands.
void SetParameter(RunState& run, const Command& command, const CommandCall& call);
// A part (XG or GS) or drum note row: NAME=part=value, NAME=note=value.
void SetPartParameter(RunState& run, const Command& command, const CommandCall& call);
// Here the address is part of what the user gives, as kAddressAndDataRange puts it: three address
// bytes and one to four data bytes, so four to seven in all. The signature is the same as for the
// other two handlers.
void SetAnyParameter(RunState& run, const Command& command, const CommandCall& call);

}  // namespace kelvane
