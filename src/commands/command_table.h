// Every command, in one table: dispatch, the "did you mean" of unknown items, and the
// completion's lists and the fuzz dictionary (written from it at build time, tools/) all
// follow it. A new command is one row here, its expected bytes in the test oracle, and its
// words in the prose pages (manual page, README) and an example, which the docs tests ask for.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "commands/command.h"
#include "commands/effects.h"
#include "commands/general.h"
#include "commands/listening.h"
#include "commands/parameters.h"

namespace kelvane {
namespace command_rows {

constexpr Command Plain(std::string_view name, decltype(Command::run) run) {
  return Command{.name = name, .run = run};
}
constexpr Command Named(std::string_view name, decltype(Command::run) run,
                        std::span<const NamedMessage> names, std::string_view warning) {
  return Command{
      .name = name, .run = run, .takes = Takes::kName, .names = names, .warning = warning};
}
constexpr Command Value(std::string_view name, decltype(Command::run) run,
                        std::string_view range = {}) {
  return Command{.name = name, .run = run, .takes = Takes::kValue, .range = range};
}
// A value sent to the parameter at `address` (XG address 02 01 aa, or 10 0n aa for A/D parts).
constexpr Command Parameter(std::string_view name, decltype(Command::run) run, uint8_t address,
                            std::string_view description) {
  return Command{.name = name,
                 .run = run,
                 .takes = Takes::kValue,
                 .address = address,
                 .description = description};
}
constexpr Command Bank(std::string_view name, uint8_t controller) {
  return Command{
      .name = name, .run = SelectBank, .takes = Takes::kChannelAndValue, .controller = controller};
}

// An XG parameter at `address` (three bytes, high first), or a GS one: a value by `rule`, or
// one of `names` (a row of names only warns `warning` before an unknown one).
constexpr Command Xg(std::string_view name, uint32_t address, std::string_view description,
                     ValueRule rule = value_rules::kDataByte,
                     std::span<const NamedMessage> names = {}, std::string_view warning = {}) {
  return Command{.name = name,
                 .run = SetParameter,
                 .takes = Takes::kValue,
                 .names = names,
                 .description = description,
                 .warning = warning,
                 .range = rule.range,
                 .framing = Framing::kXg,
                 .parameter = address,
                 .rule = rule};
}
constexpr Command Gs(std::string_view name, uint32_t address, std::string_view description,
                     ValueRule rule = value_rules::kDataByte) {
  Command command = Xg(name, address, description, rule);
  command.framing = Framing::kGs;
  return command;
}
// A MULTI PART parameter, XG address 08 nn `address`, for part nn 0-F or all sixteen. A
// part parameter of names only warns `warning` before an unknown one.
constexpr Command Part(std::string_view name, uint8_t address, std::string_view description,
                       ValueRule rule = value_rules::kDataByte,
                       std::span<const NamedMessage> names = {}, std::string_view warning = {}) {
  return Command{.name = name,
                 .run = SetPartParameter,
                 .takes = Takes::kPartAndValue,
                 .names = names,
                 .description = description,
                 .warning = warning,
                 .range = rule.range,
                 .framing = Framing::kXgPart,
                 .parameter = 0x080000u | address,
                 .rule = rule};
}
// A DRUM SETUP parameter, XG address 3s rr `address` for setup s (0: D1_, 1: D2_) and note rr
// 0D-5B, or all of them.
constexpr Command Drum(std::string_view name, uint8_t setup, uint8_t address,
                       std::string_view description, ValueRule rule = value_rules::kDataByte) {
  Command command = Part(name, address, description, rule);
  command.takes = Takes::kNoteAndValue;
  command.framing = Framing::kXgDrum;
  command.parameter = (0x30u | setup) << 16 | address;
  return command;
}
// A GS part parameter, 40 1x `address` (or 40 2x for a controller setting: `address` 2000 and
// more), x the part's block (GsBlock), for part 0-F or all sixteen.
constexpr Command GsPart(std::string_view name, uint16_t address, std::string_view description,
                         ValueRule rule = value_rules::kDataByte,
                         std::span<const NamedMessage> names = {}) {
  Command command = Part(name, 0, description, rule, names);
  command.framing = Framing::kGsPart;
  command.parameter = 0x400000u | (address < 0x100 ? 0x1000u : 0u) | address;
  return command;
}
// A row with the value it has after a reset, where the sources agree on one.
constexpr Command Initially(Command command, uint16_t value) {
  command.initial = value;
  return command;
}
// A row of the MU-series blocks, which a basic XG board ignores.
constexpr Command MuSeries(Command command) {
  command.mark = "(MU series)";
  return command;
}
constexpr Command MuSeries(Command command, uint16_t value) {
  return Initially(MuSeries(command), value);
}

// Any parameter by its address, the data bytes given.
constexpr Command AnyParameter(std::string_view name, Framing framing,
                               std::string_view description) {
  return Command{.name = name,
                 .run = SetAnyParameter,
                 .takes = Takes::kAddressAndData,
                 .description = description,
                 .range = framing == Framing::kGs ? value_rules::kGsAddressAndDataRange
                                                  : value_rules::kAddressAndDataRange,
                 .framing = framing};
}

}  // namespace command_rows

inline constexpr std::array kCommands{
    command_rows::Plain("MPU_RESET", ResetInterface),
    command_rows::Named("MODE", SetMode, kModes, "Unknown operating mode: "),
    command_rows::Bank("BANK_MSB", 0x00),
    command_rows::Bank("BANK_LSB", 0x20),
    command_rows::Value("DELAY", Delay, "0 to FFFF"),
    command_rows::Plain("XG_RESET", ResetXgParameters),
    command_rows::Value("XG_MASTERVOL", SetMasterVolume),
    command_rows::Xg("XG_MASTERTUNE", 0x000000, "MASTER TUNE=", value_rules::kMasterTune),
    command_rows::Xg("XG_TRANSPOSE", 0x000006, "TRANSPOSE="),
    command_rows::Xg("XG_DRUMRESET", 0x00007D, "DRUM SETUP RESET=", value_rules::kDrumSetup),
    command_rows::AnyParameter("XG_PARAM", Framing::kXg, "XG PARAMETER "),
    command_rows::Value("XG_REQUEST", RequestXgParameter, kXgAddressRange),
    command_rows::Value("XG_DUMP", RequestXgDump, kXgAddressRange),
    command_rows::Value("AD_INPUT", EnableAdInput),
    command_rows::Named("AD_MODE", SendNamedMessage, kAdModes, "Unknown AD mode: "),
    command_rows::Parameter("AD_VOLUME", SetAdParts, 0x0B, "VOLUME="),
    command_rows::Parameter("AD_DRY", SetAdParts, 0x11, "DRY="),
    command_rows::Parameter("AD_CHORUS", SetAdParts, 0x12, "CHORUS="),
    command_rows::Parameter("AD_REVERB", SetAdParts, 0x13, "REVERB="),
    command_rows::Parameter("AD_VARIATION", SetAdParts, 0x14, "VARIATION="),
    command_rows::Named("R_TYPE", SendNamedMessage, kReverbTypes, "Unknown reverb type: "),
    command_rows::Xg("R_TIME", 0x020102, "REVERB TIME="),
    command_rows::Xg("R_DIFFUSION", 0x020103, "REVERB DIFFUSION="),
    command_rows::Xg("R_INITDELAY", 0x020104, "REVERB INITIAL DELAY="),
    command_rows::Xg("R_HPF_CUTOFF", 0x020105, "REVERB HIGH FILTER CUTOFF="),
    command_rows::Xg("R_LPF_CUTOFF", 0x020106, "REVERB LOW FILTER CUTOFF="),
    command_rows::Xg("R_WIDTH", 0x020107, "REVERB ROOM WIDTH="),
    command_rows::Xg("R_HEIGHT", 0x020108, "REVERB ROOM HEIGHT="),
    command_rows::Xg("R_DEPTH", 0x020109, "REVERB ROOM DEPTH="),
    command_rows::Xg("R_WALL", 0x02010A, "REVERB WALL VARIATION="),
    command_rows::Xg("R_DRYWET", 0x02010B, "REVERB DRY/WET BALANCE="),
    command_rows::Xg("R_RETURN", 0x02010C, "REVERB RETURN LEVEL="),
    command_rows::Xg("R_PAN", 0x02010D, "REVERB PAN="),
    command_rows::Xg("R_DELAY", 0x020110, "REVERB DELAY="),
    command_rows::Xg("R_DENSITY", 0x020111, "REVERB DENSITY="),
    command_rows::Xg("R_REFLECTION", 0x020112, "REVERB REFLECTION="),
    command_rows::Xg("R_FEEDBACK", 0x020114, "REVERB FEEDBACK="),
    command_rows::Named("C_TYPE", SendNamedMessage, kChorusTypes, "Unknown chorus type: "),
    command_rows::Xg("C_LFOFREQ", 0x020122, "CHORUS LFO FREQ="),
    command_rows::Xg("C_LFODEPTH", 0x020123, "CHORUS LFO DEPTH="),
    command_rows::Xg("C_FEEDBACK", 0x020124, "CHORUS FEEDBACK="),
    command_rows::Xg("C_DELAY", 0x020125, "CHORUS DELAY="),
    command_rows::Xg("C_EQLOWFREQ", 0x020127, "CHORUS EQ LOW FREQ="),
    command_rows::Xg("C_EQLOWGAIN", 0x020128, "CHORUS EQ LOW GAIN="),
    command_rows::Xg("C_EQHIGHFREQ", 0x020129, "CHORUS EQ HIGH FREQ="),
    command_rows::Xg("C_EQHIGHGAIN", 0x02012A, "CHORUS EQ HIGH GAIN="),
    command_rows::Xg("C_DRYWET", 0x02012B, "CHORUS DRY/WET BALANCE="),
    command_rows::Xg("C_RETURN", 0x02012C, "CHORUS RETURN LEVEL="),
    command_rows::Xg("C_PAN", 0x02012D, "CHORUS PAN="),
    command_rows::Xg("C_TOREVERB", 0x02012E, "CHORUS TO REVERB="),
    command_rows::Xg("C_LFOPHASE", 0x020133, "FLANGER LFO PHASE="),
    command_rows::Xg("C_INPUTMODE", 0x020134, "CHORUS INPUT MODE="),
    command_rows::Named("V_TYPE", SendNamedMessage, kVariationTypes, "Unknown variation type: "),
    command_rows::Xg("V_PARAM1", 0x020142, "VARIATION PARAMETER 1=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM2", 0x020144, "VARIATION PARAMETER 2=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM3", 0x020146, "VARIATION PARAMETER 3=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM4", 0x020148, "VARIATION PARAMETER 4=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM5", 0x02014A, "VARIATION PARAMETER 5=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM6", 0x02014C, "VARIATION PARAMETER 6=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM7", 0x02014E, "VARIATION PARAMETER 7=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM8", 0x020150, "VARIATION PARAMETER 8=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM9", 0x020152, "VARIATION PARAMETER 9=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM10", 0x020154, "VARIATION PARAMETER 10=", value_rules::kFourteenBits),
    command_rows::Xg("V_PARAM11", 0x020170, "VARIATION PARAMETER 11="),
    command_rows::Xg("V_PARAM12", 0x020171, "VARIATION PARAMETER 12="),
    command_rows::Xg("V_PARAM13", 0x020172, "VARIATION PARAMETER 13="),
    command_rows::Xg("V_PARAM14", 0x020173, "VARIATION PARAMETER 14="),
    command_rows::Xg("V_PARAM15", 0x020174, "VARIATION PARAMETER 15="),
    command_rows::Xg("V_PARAM16", 0x020175, "VARIATION PARAMETER 16="),
    command_rows::Xg("V_RETURN", 0x020156, "VARIATION RETURN LEVEL="),
    command_rows::Xg("V_PAN", 0x020157, "VARIATION PAN=", value_rules::kPan),
    command_rows::Xg("V_TOREVERB", 0x020158, "VARIATION TO REVERB="),
    command_rows::Xg("V_TOCHORUS", 0x020159, "VARIATION TO CHORUS="),
    command_rows::Named("V_CONNECT", SendNamedMessage, kVariationConnections,
                        "Unknown variation connection: "),
    command_rows::Xg("V_PART", 0x02015B, "VARIATION PART=", value_rules::kPartNumber, kOff),
    command_rows::Xg("V_MWDEPTH", 0x02015C, "VARIATION MW DEPTH="),
    command_rows::Xg("V_BENDDEPTH", 0x02015D, "VARIATION BEND DEPTH="),
    command_rows::Xg("V_ATDEPTH", 0x02015E, "VARIATION AT DEPTH="),
    command_rows::Xg("V_AC1DEPTH", 0x02015F, "VARIATION AC1 DEPTH="),
    command_rows::Xg("V_AC2DEPTH", 0x020160, "VARIATION AC2 DEPTH="),
    command_rows::Part("P_RCVCHANNEL", 0x04, "RECEIVE CHANNEL=", value_rules::kPartNumber, kOff),
    command_rows::Part("P_MODE", 0x07, "PART MODE=", value_rules::kPartMode, kPartModes,
                       "Unknown part mode: "),
    command_rows::Part("P_BANK_MSB", 0x01, "BANK MSB="),
    command_rows::Part("P_BANK_LSB", 0x02, "BANK LSB="),
    command_rows::Part("P_PROGRAM", 0x03, "PROGRAM="),
    command_rows::Part("P_VOLUME", 0x0B, "VOLUME="),
    command_rows::Part("P_PAN", 0x0E, "PAN="),
    command_rows::Part("P_DRY", 0x11, "DRY LEVEL="),
    command_rows::Part("P_CHORUS", 0x12, "CHORUS SEND="),
    command_rows::Part("P_REVERB", 0x13, "REVERB SEND="),
    command_rows::Part("P_VARIATION", 0x14, "VARIATION SEND="),
    command_rows::Part("P_NOTESHIFT", 0x08, "NOTE SHIFT="),
    command_rows::Part("P_DETUNE", 0x09, "DETUNE=", value_rules::kDetune),
    command_rows::Part("P_CUTOFF", 0x18, "FILTER CUTOFF="),
    command_rows::Part("P_RESONANCE", 0x19, "FILTER RESONANCE="),
    command_rows::Part("P_ATTACK", 0x1A, "EG ATTACK="),
    command_rows::Part("P_DECAY", 0x1B, "EG DECAY="),
    command_rows::Part("P_RELEASE", 0x1C, "EG RELEASE="),
    command_rows::Part("P_VIBRATE", 0x15, "VIBRATO RATE="),
    command_rows::Part("P_VIBDEPTH", 0x16, "VIBRATO DEPTH="),
    command_rows::Part("P_VIBDELAY", 0x17, "VIBRATO DELAY="),
    command_rows::Part("P_BENDRANGE", 0x23, "BEND RANGE=", value_rules::kSemitones),
    command_rows::AnyParameter("GS_PARAM", Framing::kGs, "GS PARAMETER "),
    command_rows::Named("GS_REVERB", SendNamedMessage, kGsReverbMacros,
                        "Unknown GS reverb macro: "),
    command_rows::Gs("GS_REVERBLEVEL", 0x400133, "GS REVERB LEVEL="),
    command_rows::Gs("GS_REVERBTIME", 0x400134, "GS REVERB TIME="),
    command_rows::Named("GS_CHORUS", SendNamedMessage, kGsChorusMacros,
                        "Unknown GS chorus macro: "),
    command_rows::Gs("GS_CHORUSLEVEL", 0x40013A, "GS CHORUS LEVEL="),
};

// The command named `name`, or null.
inline const Command* FindCommand(std::string_view name) {
  return FindByName(std::span<const Command>(kCommands), name);
}

// The command name that `name` was likely meant to be: equal once "_" are removed, or at a
// Damerau-Levenshtein distance of 1 or 2 (the closest, the first in the table on a tie).
std::optional<std::string_view> SuggestCommand(std::string_view name);

// The index in `names` of the name that `typed` was likely meant to be: at a
// Damerau-Levenshtein distance of 1 or 2 and fewer than the name's length, the closest, the
// first on a tie. Every "did you mean" (commands, switches, named values) follows this rule.
std::optional<size_t> ClosestName(std::string_view typed, std::span<const std::string_view> names);

// The edit distance with adjacent transpositions (unrestricted Damerau-Levenshtein).
size_t DamerauLevenshtein(std::string_view a, std::string_view b);

}  // namespace kelvane
