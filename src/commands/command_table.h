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
#include "commands/system.h"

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

}  // namespace command_rows

inline constexpr std::array kCommands{
    command_rows::Plain("MPU_RESET", ResetInterface),
    command_rows::Named("MODE", SetMode, kModes, "Unknown operating mode: "),
    command_rows::Bank("BANK_MSB", 0x00),
    command_rows::Bank("BANK_LSB", 0x20),
    command_rows::Value("DELAY", Delay, "0 to FFFF"),
    command_rows::Plain("XG_RESET", ResetXgParameters),
    command_rows::Value("XG_MASTERVOL", SetMasterVolume),
    command_rows::Value("AD_INPUT", EnableAdInput),
    command_rows::Named("AD_MODE", SendNamedMessage, kAdModes, "Unknown AD mode: "),
    command_rows::Parameter("AD_VOLUME", SetAdParts, 0x0B, "VOLUME="),
    command_rows::Parameter("AD_DRY", SetAdParts, 0x11, "DRY="),
    command_rows::Parameter("AD_CHORUS", SetAdParts, 0x12, "CHORUS="),
    command_rows::Parameter("AD_REVERB", SetAdParts, 0x13, "REVERB="),
    command_rows::Parameter("AD_VARIATION", SetAdParts, 0x14, "VARIATION="),
    command_rows::Named("R_TYPE", SendNamedMessage, kReverbTypes, "Unknown reverb type: "),
    command_rows::Parameter("R_TIME", SetEffectParameter, 0x02, "REVERB TIME="),
    command_rows::Parameter("R_DIFFUSION", SetEffectParameter, 0x03, "REVERB DIFFUSION="),
    command_rows::Parameter("R_INITDELAY", SetEffectParameter, 0x04, "REVERB INITIAL DELAY="),
    command_rows::Parameter("R_HPF_CUTOFF", SetEffectParameter, 0x05, "REVERB HIGH FILTER CUTOFF="),
    command_rows::Parameter("R_LPF_CUTOFF", SetEffectParameter, 0x06, "REVERB LOW FILTER CUTOFF="),
    command_rows::Parameter("R_WIDTH", SetEffectParameter, 0x07, "REVERB ROOM WIDTH="),
    command_rows::Parameter("R_HEIGHT", SetEffectParameter, 0x08, "REVERB ROOM HEIGHT="),
    command_rows::Parameter("R_DEPTH", SetEffectParameter, 0x09, "REVERB ROOM DEPTH="),
    command_rows::Parameter("R_WALL", SetEffectParameter, 0x0A, "REVERB WALL VARIATION="),
    command_rows::Parameter("R_DRYWET", SetEffectParameter, 0x0B, "REVERB DRY/WET BALANCE="),
    command_rows::Parameter("R_RETURN", SetEffectParameter, 0x0C, "REVERB RETURN LEVEL="),
    command_rows::Parameter("R_PAN", SetEffectParameter, 0x0D, "REVERB PAN="),
    command_rows::Parameter("R_DELAY", SetEffectParameter, 0x10, "REVERB DELAY="),
    command_rows::Parameter("R_DENSITY", SetEffectParameter, 0x11, "REVERB DENSITY="),
    command_rows::Parameter("R_REFLECTION", SetEffectParameter, 0x12, "REVERB REFLECTION="),
    command_rows::Parameter("R_FEEDBACK", SetEffectParameter, 0x14, "REVERB FEEDBACK="),
    command_rows::Named("C_TYPE", SendNamedMessage, kChorusTypes, "Unknown chorus type: "),
    command_rows::Parameter("C_LFOFREQ", SetEffectParameter, 0x22, "CHORUS LFO FREQ="),
    command_rows::Parameter("C_LFODEPTH", SetEffectParameter, 0x23, "CHORUS LFO DEPTH="),
    command_rows::Parameter("C_FEEDBACK", SetEffectParameter, 0x24, "CHORUS FEEDBACK="),
    command_rows::Parameter("C_DELAY", SetEffectParameter, 0x25, "CHORUS DELAY="),
    command_rows::Parameter("C_EQLOWFREQ", SetEffectParameter, 0x27, "CHORUS EQ LOW FREQ="),
    command_rows::Parameter("C_EQLOWGAIN", SetEffectParameter, 0x28, "CHORUS EQ LOW GAIN="),
    command_rows::Parameter("C_EQHIGHFREQ", SetEffectParameter, 0x29, "CHORUS EQ HIGH FREQ="),
    command_rows::Parameter("C_EQHIGHGAIN", SetEffectParameter, 0x2A, "CHORUS EQ HIGH GAIN="),
    command_rows::Parameter("C_DRYWET", SetEffectParameter, 0x2B, "CHORUS DRY/WET BALANCE="),
    command_rows::Parameter("C_RETURN", SetEffectParameter, 0x2C, "CHORUS RETURN LEVEL="),
    command_rows::Parameter("C_PAN", SetEffectParameter, 0x2D, "CHORUS PAN="),
    command_rows::Parameter("C_TOREVERB", SetEffectParameter, 0x2E, "CHORUS TO REVERB="),
    command_rows::Parameter("C_LFOPHASE", SetEffectParameter, 0x33, "FLANGER LFO PHASE="),
    command_rows::Parameter("C_INPUTMODE", SetEffectParameter, 0x34, "CHORUS INPUT MODE="),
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
