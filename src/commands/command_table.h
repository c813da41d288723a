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
#include "commands/pauses.h"

namespace kelvane {
namespace command_rows {

// Describes each command as one constexpr Command record and looks names up among these records.
// Builder functions fill the fields that one kind of command needs; wrapper functions take a
// finished record by value, adjust it and hand it back, so a row reads from the inside out. The
// rows form one constant table, which is never changed at run time. A lookup starts with
// FindCommand; when that gives null, SuggestCommand first compares names without underscores and
// then falls back on edit distance. Ties go to the earlier row, so the order of the table affects
// the suggestions.
constexpr Command Plain(std::string_view name, decltype(Command::run) run) {
  // Fields that a designated initializer leaves out get the default that Command gives them, or an
  // empty value. A row built here therefore carries no description, range, names or rule of its
  // own, and whatever the command sends is decided by `run` alone. MPU_RESET and XG_RESET are the
  // two rows of this kind, and they differ in nothing but name and function.
  return Command{.name = name, .run = run};
}
// For commands whose value is picked from a fixed list. `names` is a span and `warning` a
// string_view, so the row only points at both and owns neither. As the rows land in a constexpr
// table, the list has to be a constant with static storage duration, as kModes or kReverbTypes
// must be here; a temporary or local array would not compile there.
constexpr Command Named(std::string_view name, decltype(Command::run) run,
                        std::span<const NamedMessage> names, std::string_view warning) {
  // `run` stays a parameter because the rows do not all share one function: MODE uses SetMode,
  // while the other rows built here, such as R_TYPE and GS_REVERB, all use SendNamedMessage and
  // differ in their list and warning. No address, range or rule is stored, so whatever a name
  // stands for has to come from its entry in `names`. A new list of plain messages needs only a
  // new row, not a new function.
  return Command{
      .name = name, .run = run, .takes = Takes::kName, .names = names, .warning = warning};
}
// For commands that take one value which `run` handles itself. `range` is text and not a limit:
// nothing here turns it into a rule, so a changed limit means changing this text as well as the
// code that applies the limit. The numbers in it are hexadecimal, like the values typed: "0 to
// 3E8" ends at 1000 and "0 to 2710" at 10000. XG_MASTERVOL and AD_INPUT leave it out and get an
// empty text.
constexpr Command Value(std::string_view name, decltype(Command::run) run,
                        std::string_view range = {}) {
  // The `rule` field keeps its default here, in contrast to the rows from Xg and Part, where the
  // range text is copied out of the rule. Passing a range to this builder thus does not have the
  // effect of passing a rule to those.
  return Command{.name = name, .run = run, .takes = Takes::kValue, .range = range};
}
// A value sent to the parameter at `address` (XG address 02 01 aa, or 10 0n aa for A/D parts).
constexpr Command Parameter(std::string_view name, decltype(Command::run) run, uint8_t address,
                            std::string_view description) {
  // The address goes into the one-byte `address` field, not into `parameter`, and `framing` keeps
  // its default. Only the last address byte is stored, so `run` must supply the bytes in front of
  // it. All five rows of this kind (AD_VOLUME, AD_DRY, AD_CHORUS, AD_REVERB and AD_VARIATION) pass
  // SetAdParts; AD_VOLUME, for example, stores just 0B. The initializers have to stay in the order
  // in which Command declares its fields, which C++ demands of designated initializers.
  return Command{.name = name,
                 .run = run,
                 .takes = Takes::kValue,
                 .address = address,
                 .description = description};
}
// BANK_MSB and BANK_LSB share SelectBank and differ only in `controller`, the MIDI control change
// number: 00 is bank select MSB and 20 (decimal 32) is bank select LSB. The number has to be in
// the row because the function is the same for both.
constexpr Command Bank(std::string_view name, uint8_t controller) {
  // An item for such a row brings a channel as well as a value, hence kChannelAndValue where the
  // other one-value rows have kValue. A controller of 00 is a real number here and does not mean
  // that the field is unset, so code that reads the row must go by `run` or `takes` and not by a
  // controller that differs from zero.
  return Command{
      .name = name, .run = SelectBank, .takes = Takes::kChannelAndValue, .controller = controller};
}

// An XG parameter at `address` (three bytes, high first), or a GS one: a value by `rule`, or
// one of `names` (a row of names only warns `warning` before an unknown one).
constexpr Command Xg(std::string_view name, uint32_t address, std::string_view description,
                     ValueRule rule = value_rules::kDataByte,
                     std::span<const NamedMessage> names = {}, std::string_view warning = {}) {
  // The three address bytes are packed into one number, so 0x020102 for R_TIME stands for 02 01
  // 02. The range text is taken from the same rule that is stored below it, which keeps the two in
  // step; code that replaced `rule` in a finished row would have to replace `range` too. Rule and
  // names can go together: V_PART has kPartNumber along with the list kOff, while EQ_TYPE has
  // kNamesOnly, its list and a warning. Without a rule argument a row gets kDataByte.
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
// Takes no list of names, so each GS row built here is numeric. The GS commands that pick from a
// list, GS_REVERB and GS_CHORUS, go through Named instead and carry no address. Part parameters do
// not belong here either, because their address depends on the part; GsPart builds those.
constexpr Command Gs(std::string_view name, uint32_t address, std::string_view description,
                     ValueRule rule = value_rules::kDataByte) {
  // Starting from a complete XG row means that GS rows share SetParameter, the range copied from
  // the rule and the packed address. A field added to Xg reaches the GS rows with no change here,
  // so any new field that holds for XG alone must be reset below.
  Command command = Xg(name, address, description, rule);
  // The one field in which a GS row differs from an XG row. It has to be set after the call, since
  // Xg always stores kXg, and without it the address 40 01 33 of GS_REVERBLEVEL would be marked as
  // an XG address. Framing, not `run`, is what tells SetParameter the two families apart.
  command.framing = Framing::kGs;
  return command;
}
// A MULTI PART parameter, XG address 08 nn `address`, for part nn 0-F or all sixteen. A
// part parameter of names only warns `warning` before an unknown one.
constexpr Command Part(std::string_view name, uint8_t address, std::string_view description,
                       ValueRule rule = value_rules::kDataByte,
                       std::span<const NamedMessage> names = {}, std::string_view warning = {}) {
  // The middle byte of `parameter` stays 00 because the part is not known until an item arrives;
  // the row holds only the fixed bytes. P_VOLUME, with address 0B, becomes 0x080000 | 0x0B =
  // 0x08000B, and part 3 would make that 08 03 0B. The address is a single byte, so the OR cannot
  // spill into the part's place. Drum and GsPart start from this row and inherit SetPartParameter,
  // so that one function serves three framings and has to tell them apart by `framing`.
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
  // Part supplies the run function, the description, the rule and its range; the three fields that
  // are specific to parts are then replaced below. All three have to change together, or the row
  // would mix a part's address with a note's. The D1_ and D2_ rows mirror each other: the same
  // sixteen addresses, 00 to 0F, with the same descriptions, rules and initial values, so a change
  // to a row of one setup usually needs its twin changed as well.
  Command command = Part(name, address, description, rule);
  // The item names a drum note where a part row expects a part. Left at kPartAndValue, the row
  // would announce the wrong kind of first value, with the range 0-F in place of 0D-5B.
  command.takes = Takes::kNoteAndValue;
  // SetPartParameter is still the function that runs, so this mark is needed to show that the open
  // middle byte of the address is a note and not a part number.
  command.framing = Framing::kXgDrum;
  // Assigned and not ORed in, as the row still holds 08 in its high byte from Part: 31 | 08 would
  // give 39. The shift binds tighter than the last OR, so setup 1 with address 0B gives 0x31 << 16
  // = 0x310000, then 0x31000B, and the middle byte stays 00 for the note. `setup` counts from 0,
  // one less than the digit in D1_ and D2_, and must stay below 10 hex: a setup of 10 would vanish
  // in the OR with 30 and yield the address of setup 0.
  command.parameter = (0x30u | setup) << 16 | address;
  return command;
}
// A GS part parameter, 40 1x `address` (or 40 2x for a controller setting: `address` 2000 and
// more), x the part's block (GsBlock), for part 0-F or all sixteen.
constexpr Command GsPart(std::string_view name, uint16_t address, std::string_view description,
                         ValueRule rule = value_rules::kDataByte,
                         std::span<const NamedMessage> names = {}) {
  // Address 0 is only a placeholder until `parameter` is overwritten below. Part takes a single
  // byte, and the two-byte address of a controller setting would lose its upper half on the way:
  // 2010 would arrive as 10. `takes` stays kPartAndValue, which is right for GS parts too. No
  // warning is handed on, so a list given here, such as kGsOff for GS_P_RCVCHANNEL, comes on top
  // of the numeric rule.
  Command command = Part(name, 0, description, rule, names);
  // Needed for the same reason as in Drum: the run function is shared, and in a GS address the
  // part sits in the low half of the middle byte as a block number, where an XG part address gives
  // it the whole byte.
  command.framing = Framing::kGsPart;
  // Rows for the 40 1x block are written with the last byte alone, and the 1 is added here:
  // GS_P_LEVEL, 19, becomes 0x401019. An address of two bytes already has its block digit and is
  // kept: GS_P_BENDRANGE, 2010, becomes 0x402010, where adding 1000 as well would give 403010. The
  // x digit is left 0 for the part's block. Addresses from 100 to 1FFF would also pass unchanged,
  // and those below 1000 would end up in neither block, so rows should use either form and nothing
  // in between.
  command.parameter = 0x400000u | (address < 0x100 ? 0x1000u : 0u) | address;
  return command;
}
// A row with the value it has after a reset, where the sources agree on one.
constexpr Command Initially(Command command, uint16_t value) {
  // 00 is a genuine initial value, as P_NOTELOW and R-less rows like GS_P_CHORUS show, so a row
  // whose value is unknown must leave this wrapper out and not pass 00. The value has sixteen bits
  // because some parameters are wider than a byte: GS_MASTERTUNE starts at 0400. Nothing checks
  // the value against the row's rule, so both need a look when either changes.
  command.initial = value;
  // The argument is a copy, and it is this copy that was changed and is returned. That lets
  // wrappers nest in any depth inside a constant expression, without a named variable for the row.
  return command;
}
// A row of the MU-series blocks, which a basic XG board ignores.
constexpr Command MuSeries(Command command) {
  // Only a text is attached; the address, the rule and the run function stay as they were, so the
  // command is sent like any other. This form, without a value, is for rows that state no initial
  // value, such as I1_TYPE and the insertion parameters. The text is a literal, so it lives as
  // long as the program and the row may point at it.
  command.mark = "(MU series)";
  return command;
}
// Shorthand for a marked row that also has an initial value, chosen by the number of arguments.
// EQ_TYPE passes 00 here, which sets the value to 00 and is not the same as calling the form with
// one argument.
constexpr Command MuSeries(Command command, uint16_t value) {
  // The two wrappers write different fields, so their order does not matter. Going through
  // Initially keeps a single place that decides how an initial value is stored.
  return Initially(MuSeries(command), value);
}

// A row of the first command set: an empty value is 00 there, as stored scripts expect
// (XG_MASTERVOL alone sends 00). Every other row refuses an item that lacks its values.
constexpr Command EmptyIsZero(Command command) {
  // The flag belongs to the single row and not to a group of names, so neighbours can differ:
  // R_TYPE and C_TYPE have it, V_TYPE does not. Taking it off a row makes stored scripts with an
  // empty value fail for that command, and putting it on a new row turns a forgotten value into a
  // 00 that gets sent. It is applied outermost, around the finished row, but would work at any
  // depth because no other wrapper touches this field.
  command.empty_value_is_00 = true;
  return command;
}

// Any parameter by its address, the data bytes given.
constexpr Command AnyParameter(std::string_view name, Framing framing,
                               std::string_view description) {
  // Neither `parameter` nor `rule` is set, because the address comes with the item and the table
  // cannot know what values it allows. The range text is chosen by framing: kGs gets the GS text
  // and any other framing the XG one, so a further family of addresses would need a case of its
  // own here. The two rows, XG_PARAM and GS_PARAM, have descriptions that end in a space, where
  // those of fixed parameters end in "=".
  return Command{.name = name,
                 .run = SetAnyParameter,
                 .takes = Takes::kAddressAndData,
                 .description = description,
                 .range = framing == Framing::kGs ? value_rules::kGsAddressAndDataRange
                                                  : value_rules::kAddressAndDataRange,
                 .framing = framing};
}

}  // namespace command_rows

// std::to_array counts the rows, and SuggestCommand sizes its list of names from that count, so a
// new row needs no number changed. Names should stay distinct even without underscores, since the
// first row that matches wins: XGRESET leads to XG_RESET this way, while R_TIEM finds R_TIME by
// one swap of neighbours. Parameters with kFourteenBits fill two addresses, as MIDI data bytes
// hold seven bits each; so V_PARAM1 to V_PARAM10 step by two, from 0142 to 0154, and V_PARAM11
// onwards by one.
inline constexpr auto kCommands = std::to_array<Command>({
    command_rows::Plain("MPU_RESET", ResetInterface),
    command_rows::EmptyIsZero(
        command_rows::Named("MODE", SetMode, kModes, "Unknown operating mode: ")),
    command_rows::EmptyIsZero(command_rows::Bank("BANK_MSB", 0x00)),
    command_rows::EmptyIsZero(command_rows::Bank("BANK_LSB", 0x20)),
    command_rows::EmptyIsZero(command_rows::Value("DELAY", Delay, "0 to FFFF")),
    command_rows::Value("BYTE_PAUSE", SetBytePause, "0 to 3E8"),
    command_rows::Value("MESSAGE_PAUSE", SetMessagePause, "0 to 2710"),
    command_rows::Value("CHUNK", SetChunk, "0 to FFFF"),
    command_rows::Value("CHUNK_PAUSE", SetChunkPause, "0 to 3E8"),
    command_rows::Plain("XG_RESET", ResetXgParameters),
    command_rows::EmptyIsZero(command_rows::Value("XG_MASTERVOL", SetMasterVolume)),
    command_rows::Xg("XG_MASTERTUNE", 0x000000, "MASTER TUNE=", value_rules::kMasterTune),
    command_rows::Xg("XG_TRANSPOSE", 0x000006, "TRANSPOSE="),
    command_rows::Xg("XG_DRUMRESET", 0x00007D, "DRUM SETUP RESET=", value_rules::kDrumSetup),
    command_rows::AnyParameter("XG_PARAM", Framing::kXg, "XG PARAMETER "),
    command_rows::Value("XG_REQUEST", RequestXgParameter, kXgAddressRange),
    command_rows::Value("XG_DUMP", RequestXgDump, kXgAddressRange),
    command_rows::EmptyIsZero(command_rows::Value("AD_INPUT", EnableAdInput)),
    command_rows::EmptyIsZero(
        command_rows::Named("AD_MODE", SendNamedMessage, kAdModes, "Unknown AD mode: ")),
    command_rows::EmptyIsZero(command_rows::Parameter("AD_VOLUME", SetAdParts, 0x0B, "VOLUME=")),
    command_rows::EmptyIsZero(command_rows::Parameter("AD_DRY", SetAdParts, 0x11, "DRY=")),
    command_rows::EmptyIsZero(command_rows::Parameter("AD_CHORUS", SetAdParts, 0x12, "CHORUS=")),
    command_rows::EmptyIsZero(command_rows::Parameter("AD_REVERB", SetAdParts, 0x13, "REVERB=")),
    command_rows::EmptyIsZero(
        command_rows::Parameter("AD_VARIATION", SetAdParts, 0x14, "VARIATION=")),
    command_rows::EmptyIsZero(
        command_rows::Named("R_TYPE", SendNamedMessage, kReverbTypes, "Unknown reverb type: ")),
    command_rows::EmptyIsZero(command_rows::Xg("R_TIME", 0x020102, "REVERB TIME=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_DIFFUSION", 0x020103, "REVERB DIFFUSION=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_INITDELAY", 0x020104, "REVERB INITIAL DELAY=")),
    command_rows::EmptyIsZero(
        command_rows::Xg("R_HPF_CUTOFF", 0x020105, "REVERB HIGH FILTER CUTOFF=")),
    command_rows::EmptyIsZero(
        command_rows::Xg("R_LPF_CUTOFF", 0x020106, "REVERB LOW FILTER CUTOFF=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_WIDTH", 0x020107, "REVERB ROOM WIDTH=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_HEIGHT", 0x020108, "REVERB ROOM HEIGHT=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_DEPTH", 0x020109, "REVERB ROOM DEPTH=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_WALL", 0x02010A, "REVERB WALL VARIATION=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_DRYWET", 0x02010B, "REVERB DRY/WET BALANCE=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_RETURN", 0x02010C, "REVERB RETURN LEVEL=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_PAN", 0x02010D, "REVERB PAN=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_DELAY", 0x020110, "REVERB DELAY=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_DENSITY", 0x020111, "REVERB DENSITY=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_REFLECTION", 0x020112, "REVERB REFLECTION=")),
    command_rows::EmptyIsZero(command_rows::Xg("R_FEEDBACK", 0x020114, "REVERB FEEDBACK=")),
    command_rows::EmptyIsZero(
        command_rows::Named("C_TYPE", SendNamedMessage, kChorusTypes, "Unknown chorus type: ")),
    command_rows::EmptyIsZero(command_rows::Xg("C_LFOFREQ", 0x020122, "CHORUS LFO FREQ=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_LFODEPTH", 0x020123, "CHORUS LFO DEPTH=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_FEEDBACK", 0x020124, "CHORUS FEEDBACK=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_DELAY", 0x020125, "CHORUS DELAY=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_EQLOWFREQ", 0x020127, "CHORUS EQ LOW FREQ=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_EQLOWGAIN", 0x020128, "CHORUS EQ LOW GAIN=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_EQHIGHFREQ", 0x020129, "CHORUS EQ HIGH FREQ=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_EQHIGHGAIN", 0x02012A, "CHORUS EQ HIGH GAIN=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_DRYWET", 0x02012B, "CHORUS DRY/WET BALANCE=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_RETURN", 0x02012C, "CHORUS RETURN LEVEL=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_PAN", 0x02012D, "CHORUS PAN=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_TOREVERB", 0x02012E, "CHORUS TO REVERB=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_LFOPHASE", 0x020133, "FLANGER LFO PHASE=")),
    command_rows::EmptyIsZero(command_rows::Xg("C_INPUTMODE", 0x020134, "CHORUS INPUT MODE=")),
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
    command_rows::Part("P_ELEMRESERVE", 0x00, "ELEMENT RESERVE=", value_rules::kElementReserve),
    command_rows::Initially(
        command_rows::Part("P_MONOPOLY", 0x05, "MONO/POLY MODE=", value_rules::kSwitch), 0x01),
    command_rows::Initially(
        command_rows::Part("P_KEYASSIGN", 0x06, "SAME NOTE KEY ASSIGN=", value_rules::kUpTo02),
        0x01),
    command_rows::Initially(command_rows::Part("P_VELDEPTH", 0x0C, "VELOCITY SENSE DEPTH="), 0x40),
    command_rows::Initially(command_rows::Part("P_VELOFFSET", 0x0D, "VELOCITY SENSE OFFSET="),
                            0x40),
    command_rows::Initially(command_rows::Part("P_NOTELOW", 0x0F, "NOTE LIMIT LOW="), 0x00),
    command_rows::Initially(command_rows::Part("P_NOTEHIGH", 0x10, "NOTE LIMIT HIGH="), 0x7F),
    command_rows::Initially(
        command_rows::Part("P_MWPITCH", 0x1D, "MW PITCH CONTROL=", value_rules::kSemitones), 0x40),
    command_rows::Initially(command_rows::Part("P_MWFILTER", 0x1E, "MW FILTER CONTROL="), 0x40),
    command_rows::Initially(command_rows::Part("P_MWAMPL", 0x1F, "MW AMPLITUDE CONTROL="), 0x40),
    command_rows::Initially(command_rows::Part("P_MWLFOPITCH", 0x20, "MW LFO PITCH DEPTH="), 0x0A),
    command_rows::Initially(command_rows::Part("P_MWLFOFILTER", 0x21, "MW LFO FILTER DEPTH="),
                            0x00),
    command_rows::Initially(command_rows::Part("P_MWLFOAMPL", 0x22, "MW LFO AMPLITUDE DEPTH="),
                            0x00),
    command_rows::Part("P_BENDFILTER", 0x24, "BEND FILTER CONTROL="),
    command_rows::Part("P_BENDAMPL", 0x25, "BEND AMPLITUDE CONTROL="),
    command_rows::Part("P_BENDLFOPITCH", 0x26, "BEND LFO PITCH DEPTH="),
    command_rows::Part("P_BENDLFOFILTER", 0x27, "BEND LFO FILTER DEPTH="),
    command_rows::Part("P_BENDLFOAMPL", 0x28, "BEND LFO AMPLITUDE DEPTH="),
    command_rows::Initially(
        command_rows::Part("P_RCVPITCHBEND", 0x30, "RECEIVE PITCH BEND=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVCAT", 0x31, "RECEIVE CHANNEL AFTERTOUCH=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVPROGRAM", 0x32, "RECEIVE PROGRAM CHANGE=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVCONTROL", 0x33, "RECEIVE CONTROL CHANGE=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVPAT", 0x34, "RECEIVE POLY AFTERTOUCH=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVNOTE", 0x35, "RECEIVE NOTE MESSAGE=", value_rules::kSwitch), 0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVRPN", 0x36, "RECEIVE RPN=", value_rules::kSwitch), 0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVNRPN", 0x37, "RECEIVE NRPN=", value_rules::kSwitch), 0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVMODULATION", 0x38, "RECEIVE MODULATION=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVVOLUME", 0x39, "RECEIVE VOLUME=", value_rules::kSwitch), 0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVPAN", 0x3A, "RECEIVE PAN=", value_rules::kSwitch), 0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVEXPRESSION", 0x3B, "RECEIVE EXPRESSION=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVHOLD1", 0x3C, "RECEIVE HOLD 1=", value_rules::kSwitch), 0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVPORTAMENTO", 0x3D, "RECEIVE PORTAMENTO=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVSOSTENUTO", 0x3E, "RECEIVE SOSTENUTO=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVSOFTPEDAL", 0x3F, "RECEIVE SOFT PEDAL=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::Part("P_RCVBANK", 0x40, "RECEIVE BANK SELECT=", value_rules::kSwitch), 0x01),
    command_rows::Initially(command_rows::Part("P_SCALEC", 0x41, "SCALE TUNING C="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALECS", 0x42, "SCALE TUNING C#="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALED", 0x43, "SCALE TUNING D="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEDS", 0x44, "SCALE TUNING D#="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEE", 0x45, "SCALE TUNING E="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEF", 0x46, "SCALE TUNING F="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEFS", 0x47, "SCALE TUNING F#="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEG", 0x48, "SCALE TUNING G="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEGS", 0x49, "SCALE TUNING G#="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEA", 0x4A, "SCALE TUNING A="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEAS", 0x4B, "SCALE TUNING A#="), 0x40),
    command_rows::Initially(command_rows::Part("P_SCALEB", 0x4C, "SCALE TUNING B="), 0x40),
    command_rows::Part("P_CATPITCH", 0x4D, "CAT PITCH CONTROL="),
    command_rows::Part("P_CATFILTER", 0x4E, "CAT FILTER CONTROL="),
    command_rows::Part("P_CATAMPL", 0x4F, "CAT AMPLITUDE CONTROL="),
    command_rows::Part("P_CATLFOPITCH", 0x50, "CAT LFO PITCH DEPTH="),
    command_rows::Part("P_CATLFOFILTER", 0x51, "CAT LFO FILTER DEPTH="),
    command_rows::Part("P_CATLFOAMPL", 0x52, "CAT LFO AMPLITUDE DEPTH="),
    command_rows::Part("P_PATPITCH", 0x53, "PAT PITCH CONTROL="),
    command_rows::Part("P_PATFILTER", 0x54, "PAT FILTER CONTROL="),
    command_rows::Part("P_PATAMPL", 0x55, "PAT AMPLITUDE CONTROL="),
    command_rows::Part("P_PATLFOPITCH", 0x56, "PAT LFO PITCH DEPTH="),
    command_rows::Part("P_PATLFOFILTER", 0x57, "PAT LFO FILTER DEPTH="),
    command_rows::Part("P_PATLFOAMPL", 0x58, "PAT LFO AMPLITUDE DEPTH="),
    command_rows::Initially(command_rows::Part("P_AC1CONTROLLER", 0x59, "AC1 CONTROLLER NUMBER=",
                                               value_rules::kControllerNumber),
                            0x10),
    command_rows::Part("P_AC1PITCH", 0x5A, "AC1 PITCH CONTROL="),
    command_rows::Part("P_AC1FILTER", 0x5B, "AC1 FILTER CONTROL="),
    command_rows::Part("P_AC1AMPL", 0x5C, "AC1 AMPLITUDE CONTROL="),
    command_rows::Part("P_AC1LFOPITCH", 0x5D, "AC1 LFO PITCH DEPTH="),
    command_rows::Part("P_AC1LFOFILTER", 0x5E, "AC1 LFO FILTER DEPTH="),
    command_rows::Part("P_AC1LFOAMPL", 0x5F, "AC1 LFO AMPLITUDE DEPTH="),
    command_rows::Initially(command_rows::Part("P_AC2CONTROLLER", 0x60, "AC2 CONTROLLER NUMBER=",
                                               value_rules::kControllerNumber),
                            0x11),
    command_rows::Part("P_AC2PITCH", 0x61, "AC2 PITCH CONTROL="),
    command_rows::Part("P_AC2FILTER", 0x62, "AC2 FILTER CONTROL="),
    command_rows::Part("P_AC2AMPL", 0x63, "AC2 AMPLITUDE CONTROL="),
    command_rows::Part("P_AC2LFOPITCH", 0x64, "AC2 LFO PITCH DEPTH="),
    command_rows::Part("P_AC2LFOFILTER", 0x65, "AC2 LFO FILTER DEPTH="),
    command_rows::Part("P_AC2LFOAMPL", 0x66, "AC2 LFO AMPLITUDE DEPTH="),
    command_rows::Initially(
        command_rows::Part("P_PORTAMENTO", 0x67, "PORTAMENTO SWITCH=", value_rules::kSwitch), 0x00),
    command_rows::Initially(command_rows::Part("P_PORTATIME", 0x68, "PORTAMENTO TIME="), 0x00),
    command_rows::Part("P_PEGINITIAL", 0x69, "PITCH EG INITIAL LEVEL="),
    command_rows::Part("P_PEGATTACK", 0x6A, "PITCH EG ATTACK TIME="),
    command_rows::Part("P_PEGRELLEVEL", 0x6B, "PITCH EG RELEASE LEVEL="),
    command_rows::Part("P_PEGRELEASE", 0x6C, "PITCH EG RELEASE TIME="),
    command_rows::Part("P_VELLOW", 0x6D, "VELOCITY LIMIT LOW=", value_rules::kFromOne),
    command_rows::Initially(
        command_rows::Part("P_VELHIGH", 0x6E, "VELOCITY LIMIT HIGH=", value_rules::kFromOne), 0x7F),
    command_rows::Initially(command_rows::Drum("D1_PITCHCOARSE", 0, 0x00, "PITCH COARSE="), 0x40),
    command_rows::Initially(command_rows::Drum("D1_PITCHFINE", 0, 0x01, "PITCH FINE="), 0x40),
    command_rows::Drum("D1_LEVEL", 0, 0x02, "LEVEL="),
    command_rows::Drum("D1_ALTGROUP", 0, 0x03, "ALTERNATE GROUP="),
    command_rows::Drum("D1_PAN", 0, 0x04, "PAN="),
    command_rows::Drum("D1_REVERB", 0, 0x05, "REVERB SEND="),
    command_rows::Drum("D1_CHORUS", 0, 0x06, "CHORUS SEND="),
    command_rows::Initially(command_rows::Drum("D1_VARIATION", 0, 0x07, "VARIATION SEND="), 0x7F),
    command_rows::Initially(
        command_rows::Drum("D1_KEYASSIGN", 0, 0x08, "KEY ASSIGN=", value_rules::kSwitch), 0x00),
    command_rows::Drum("D1_RCVNOTEOFF", 0, 0x09, "RECEIVE NOTE OFF=", value_rules::kSwitch),
    command_rows::Initially(
        command_rows::Drum("D1_RCVNOTEON", 0, 0x0A, "RECEIVE NOTE ON=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(command_rows::Drum("D1_CUTOFF", 0, 0x0B, "FILTER CUTOFF="), 0x40),
    command_rows::Initially(command_rows::Drum("D1_RESONANCE", 0, 0x0C, "FILTER RESONANCE="), 0x40),
    command_rows::Initially(command_rows::Drum("D1_ATTACK", 0, 0x0D, "EG ATTACK="), 0x40),
    command_rows::Initially(command_rows::Drum("D1_DECAY1", 0, 0x0E, "EG DECAY 1="), 0x40),
    command_rows::Initially(command_rows::Drum("D1_DECAY2", 0, 0x0F, "EG DECAY 2="), 0x40),
    command_rows::Initially(command_rows::Drum("D2_PITCHCOARSE", 1, 0x00, "PITCH COARSE="), 0x40),
    command_rows::Initially(command_rows::Drum("D2_PITCHFINE", 1, 0x01, "PITCH FINE="), 0x40),
    command_rows::Drum("D2_LEVEL", 1, 0x02, "LEVEL="),
    command_rows::Drum("D2_ALTGROUP", 1, 0x03, "ALTERNATE GROUP="),
    command_rows::Drum("D2_PAN", 1, 0x04, "PAN="),
    command_rows::Drum("D2_REVERB", 1, 0x05, "REVERB SEND="),
    command_rows::Drum("D2_CHORUS", 1, 0x06, "CHORUS SEND="),
    command_rows::Initially(command_rows::Drum("D2_VARIATION", 1, 0x07, "VARIATION SEND="), 0x7F),
    command_rows::Initially(
        command_rows::Drum("D2_KEYASSIGN", 1, 0x08, "KEY ASSIGN=", value_rules::kSwitch), 0x00),
    command_rows::Drum("D2_RCVNOTEOFF", 1, 0x09, "RECEIVE NOTE OFF=", value_rules::kSwitch),
    command_rows::Initially(
        command_rows::Drum("D2_RCVNOTEON", 1, 0x0A, "RECEIVE NOTE ON=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(command_rows::Drum("D2_CUTOFF", 1, 0x0B, "FILTER CUTOFF="), 0x40),
    command_rows::Initially(command_rows::Drum("D2_RESONANCE", 1, 0x0C, "FILTER RESONANCE="), 0x40),
    command_rows::Initially(command_rows::Drum("D2_ATTACK", 1, 0x0D, "EG ATTACK="), 0x40),
    command_rows::Initially(command_rows::Drum("D2_DECAY1", 1, 0x0E, "EG DECAY 1="), 0x40),
    command_rows::Initially(command_rows::Drum("D2_DECAY2", 1, 0x0F, "EG DECAY 2="), 0x40),
    command_rows::AnyParameter("GS_PARAM", Framing::kGs, "GS PARAMETER "),
    command_rows::Named("GS_REVERB", SendNamedMessage, kGsReverbMacros,
                        "Unknown GS reverb macro: "),
    command_rows::Gs("GS_REVERBLEVEL", 0x400133, "GS REVERB LEVEL="),
    command_rows::Gs("GS_REVERBTIME", 0x400134, "GS REVERB TIME="),
    command_rows::Named("GS_CHORUS", SendNamedMessage, kGsChorusMacros,
                        "Unknown GS chorus macro: "),
    command_rows::Gs("GS_CHORUSLEVEL", 0x40013A, "GS CHORUS LEVEL="),
    command_rows::Initially(
        command_rows::Gs("GS_MASTERTUNE", 0x400000, "GS MASTER TUNE=", value_rules::kGsMasterTune),
        0x0400),
    command_rows::Gs("GS_MASTERVOL", 0x400004, "GS MASTER VOLUME="),
    command_rows::Initially(
        command_rows::Gs("GS_KEYSHIFT", 0x400005, "GS MASTER KEY SHIFT=", value_rules::kSemitones),
        0x40),
    command_rows::Initially(
        command_rows::Gs("GS_MASTERPAN", 0x400006, "GS MASTER PAN=", value_rules::kPan), 0x40),
    command_rows::Initially(
        command_rows::GsPart("GS_P_TONE", 0x00, "GS TONE=", value_rules::kTwoBytes), 0x00),
    command_rows::GsPart("GS_P_RCVCHANNEL", 0x02, "GS RECEIVE CHANNEL=", value_rules::kPartNumber,
                         kGsOff),
    command_rows::Initially(command_rows::GsPart("GS_P_RCVPITCHBEND", 0x03,
                                                 "GS RECEIVE PITCH BEND=", value_rules::kSwitch),
                            0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVCAT", 0x04,
                             "GS RECEIVE CHANNEL PRESSURE=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVPROGRAM", 0x05,
                             "GS RECEIVE PROGRAM CHANGE=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVCONTROL", 0x06,
                             "GS RECEIVE CONTROL CHANGE=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(command_rows::GsPart("GS_P_RCVPAT", 0x07,
                                                 "GS RECEIVE POLY PRESSURE=", value_rules::kSwitch),
                            0x01),
    command_rows::Initially(command_rows::GsPart("GS_P_RCVNOTE", 0x08,
                                                 "GS RECEIVE NOTE MESSAGE=", value_rules::kSwitch),
                            0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVRPN", 0x09, "GS RECEIVE RPN=", value_rules::kSwitch), 0x01),
    command_rows::GsPart("GS_P_RCVNRPN", 0x0A, "GS RECEIVE NRPN=", value_rules::kSwitch),
    command_rows::Initially(command_rows::GsPart("GS_P_RCVMODULATION", 0x0B,
                                                 "GS RECEIVE MODULATION=", value_rules::kSwitch),
                            0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVVOLUME", 0x0C, "GS RECEIVE VOLUME=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVPAN", 0x0D, "GS RECEIVE PANPOT=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(command_rows::GsPart("GS_P_RCVEXPRESSION", 0x0E,
                                                 "GS RECEIVE EXPRESSION=", value_rules::kSwitch),
                            0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVHOLD1", 0x0F, "GS RECEIVE HOLD 1=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(command_rows::GsPart("GS_P_RCVPORTAMENTO", 0x10,
                                                 "GS RECEIVE PORTAMENTO=", value_rules::kSwitch),
                            0x01),
    command_rows::Initially(command_rows::GsPart("GS_P_RCVSOSTENUTO", 0x11,
                                                 "GS RECEIVE SOSTENUTO=", value_rules::kSwitch),
                            0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVSOFTPEDAL", 0x12, "GS RECEIVE SOFT=", value_rules::kSwitch),
        0x01),
    command_rows::Initially(
        command_rows::GsPart("GS_P_MONOPOLY", 0x13, "GS MONO/POLY MODE=", value_rules::kSwitch),
        0x01),
    command_rows::GsPart("GS_P_ASSIGN", 0x14, "GS ASSIGN MODE=", value_rules::kUpTo02),
    command_rows::GsPart("GS_P_RHYTHM", 0x15, "GS USE FOR RHYTHM PART=", value_rules::kUpTo02),
    command_rows::Initially(command_rows::GsPart("GS_P_KEYSHIFT", 0x16, "GS PITCH KEY SHIFT="),
                            0x40),
    command_rows::GsPart("GS_P_LEVEL", 0x19, "GS PART LEVEL="),
    command_rows::Initially(command_rows::GsPart("GS_P_VELDEPTH", 0x1A, "GS VELOCITY SENSE DEPTH="),
                            0x40),
    command_rows::Initially(
        command_rows::GsPart("GS_P_VELOFFSET", 0x1B, "GS VELOCITY SENSE OFFSET="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_PAN", 0x1C, "GS PART PAN="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_KEYLOW", 0x1D, "GS KEY RANGE LOW="), 0x00),
    command_rows::Initially(command_rows::GsPart("GS_P_KEYHIGH", 0x1E, "GS KEY RANGE HIGH="), 0x7F),
    command_rows::GsPart("GS_P_CC1CONTROLLER", 0x1F, "GS CC1 CONTROLLER NUMBER="),
    command_rows::GsPart("GS_P_CC2CONTROLLER", 0x20, "GS CC2 CONTROLLER NUMBER="),
    command_rows::Initially(command_rows::GsPart("GS_P_CHORUS", 0x21, "GS CHORUS SEND="), 0x00),
    command_rows::Initially(command_rows::GsPart("GS_P_REVERB", 0x22, "GS REVERB SEND="), 0x28),
    command_rows::Initially(
        command_rows::GsPart("GS_P_RCVBANK", 0x23, "GS RECEIVE BANK SELECT=", value_rules::kSwitch),
        0x01),
    command_rows::GsPart("GS_P_RCVBANKLSB", 0x24,
                         "GS RECEIVE BANK SELECT LSB=", value_rules::kSwitch),
    command_rows::GsPart("GS_P_FINETUNE", 0x2A, "GS PITCH FINE TUNE=", value_rules::kFourteenBits),
    command_rows::GsPart("GS_P_VIBRATE", 0x30, "GS VIBRATO RATE="),
    command_rows::GsPart("GS_P_VIBDEPTH", 0x31, "GS VIBRATO DEPTH="),
    command_rows::GsPart("GS_P_CUTOFF", 0x32, "GS TVF CUTOFF="),
    command_rows::GsPart("GS_P_RESONANCE", 0x33, "GS TVF RESONANCE="),
    command_rows::GsPart("GS_P_ATTACK", 0x34, "GS ENVELOPE ATTACK="),
    command_rows::GsPart("GS_P_DECAY", 0x35, "GS ENVELOPE DECAY="),
    command_rows::GsPart("GS_P_RELEASE", 0x36, "GS ENVELOPE RELEASE="),
    command_rows::GsPart("GS_P_VIBDELAY", 0x37, "GS VIBRATO DELAY="),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEC", 0x40, "GS SCALE TUNING C="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALECS", 0x41, "GS SCALE TUNING C#="),
                            0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALED", 0x42, "GS SCALE TUNING D="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEDS", 0x43, "GS SCALE TUNING D#="),
                            0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEE", 0x44, "GS SCALE TUNING E="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEF", 0x45, "GS SCALE TUNING F="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEFS", 0x46, "GS SCALE TUNING F#="),
                            0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEG", 0x47, "GS SCALE TUNING G="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEGS", 0x48, "GS SCALE TUNING G#="),
                            0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEA", 0x49, "GS SCALE TUNING A="), 0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEAS", 0x4A, "GS SCALE TUNING A#="),
                            0x40),
    command_rows::Initially(command_rows::GsPart("GS_P_SCALEB", 0x4B, "GS SCALE TUNING B="), 0x40),
    command_rows::GsPart("GS_P_MODPITCH", 0x2000, "GS MOD PITCH CONTROL="),
    command_rows::GsPart("GS_P_MODDEPTH", 0x2004, "GS MOD LFO1 PITCH DEPTH="),
    command_rows::Initially(
        command_rows::GsPart("GS_P_BENDRANGE", 0x2010, "GS BEND PITCH CONTROL="), 0x42),
    command_rows::MuSeries(command_rows::Xg("EQ_TYPE", 0x024000, "EQ TYPE=",
                                            value_rules::kNamesOnly, kEqTypes, "Unknown EQ type: "),
                           0x00),
    command_rows::MuSeries(
        command_rows::Xg("EQ_GAIN1", 0x024001, "EQ BAND 1 GAIN=", value_rules::kEqGain), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("EQ_FREQ1", 0x024002, "EQ BAND 1 FREQUENCY=", value_rules::kEqFrequency),
        0x0C),
    command_rows::MuSeries(command_rows::Xg("EQ_Q1", 0x024003, "EQ BAND 1 Q="), 0x07),
    command_rows::MuSeries(
        command_rows::Xg("EQ_SHAPE1", 0x024004, "EQ BAND 1 SHAPE=", value_rules::kSwitch), 0x00),
    command_rows::MuSeries(
        command_rows::Xg("EQ_GAIN2", 0x024005, "EQ BAND 2 GAIN=", value_rules::kEqGain), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("EQ_FREQ2", 0x024006, "EQ BAND 2 FREQUENCY=", value_rules::kEqFrequency),
        0x1C),
    command_rows::MuSeries(command_rows::Xg("EQ_Q2", 0x024007, "EQ BAND 2 Q="), 0x07),
    command_rows::MuSeries(
        command_rows::Xg("EQ_GAIN3", 0x024009, "EQ BAND 3 GAIN=", value_rules::kEqGain), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("EQ_FREQ3", 0x02400A, "EQ BAND 3 FREQUENCY=", value_rules::kEqFrequency),
        0x22),
    command_rows::MuSeries(command_rows::Xg("EQ_Q3", 0x02400B, "EQ BAND 3 Q="), 0x07),
    command_rows::MuSeries(
        command_rows::Xg("EQ_GAIN4", 0x02400D, "EQ BAND 4 GAIN=", value_rules::kEqGain), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("EQ_FREQ4", 0x02400E, "EQ BAND 4 FREQUENCY=", value_rules::kEqFrequency),
        0x2E),
    command_rows::MuSeries(command_rows::Xg("EQ_Q4", 0x02400F, "EQ BAND 4 Q="), 0x07),
    command_rows::MuSeries(
        command_rows::Xg("EQ_GAIN5", 0x024011, "EQ BAND 5 GAIN=", value_rules::kEqGain), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("EQ_FREQ5", 0x024012, "EQ BAND 5 FREQUENCY=", value_rules::kEqFrequency),
        0x34),
    command_rows::MuSeries(command_rows::Xg("EQ_Q5", 0x024013, "EQ BAND 5 Q="), 0x07),
    command_rows::MuSeries(
        command_rows::Xg("EQ_SHAPE5", 0x024014, "EQ BAND 5 SHAPE=", value_rules::kSwitch), 0x00),
    command_rows::MuSeries(
        command_rows::Xg("I1_TYPE", 0x030000, "INSERTION TYPE=", value_rules::kTwoBytes)),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM1", 0x030002, "INSERTION PARAMETER 1=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM2", 0x030003, "INSERTION PARAMETER 2=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM3", 0x030004, "INSERTION PARAMETER 3=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM4", 0x030005, "INSERTION PARAMETER 4=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM5", 0x030006, "INSERTION PARAMETER 5=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM6", 0x030007, "INSERTION PARAMETER 6=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM7", 0x030008, "INSERTION PARAMETER 7=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM8", 0x030009, "INSERTION PARAMETER 8=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM9", 0x03000A, "INSERTION PARAMETER 9=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM10", 0x03000B, "INSERTION PARAMETER 10=")),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM1", 0x030030,
                                            "INSERTION PARAMETER 1=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM2", 0x030032,
                                            "INSERTION PARAMETER 2=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM3", 0x030034,
                                            "INSERTION PARAMETER 3=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM4", 0x030036,
                                            "INSERTION PARAMETER 4=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM5", 0x030038,
                                            "INSERTION PARAMETER 5=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM6", 0x03003A,
                                            "INSERTION PARAMETER 6=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM7", 0x03003C,
                                            "INSERTION PARAMETER 7=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM8", 0x03003E,
                                            "INSERTION PARAMETER 8=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM9", 0x030040,
                                            "INSERTION PARAMETER 9=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_WPARAM10", 0x030042,
                                            "INSERTION PARAMETER 10=", value_rules::kFourteenBits)),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM11", 0x030020, "INSERTION PARAMETER 11=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM12", 0x030021, "INSERTION PARAMETER 12=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM13", 0x030022, "INSERTION PARAMETER 13=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM14", 0x030023, "INSERTION PARAMETER 14=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM15", 0x030024, "INSERTION PARAMETER 15=")),
    command_rows::MuSeries(command_rows::Xg("I1_PARAM16", 0x030025, "INSERTION PARAMETER 16=")),
    command_rows::MuSeries(
        command_rows::Xg("I1_PART", 0x03000C, "INSERTION PART=", value_rules::kPartNumber, kOff),
        0x7F),
    command_rows::MuSeries(command_rows::Xg("I1_MWDEPTH", 0x03000D, "INSERTION MW CONTROL DEPTH="),
                           0x40),
    command_rows::MuSeries(
        command_rows::Xg("I1_BENDDEPTH", 0x03000E, "INSERTION BEND CONTROL DEPTH="), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("I1_CATDEPTH", 0x03000F, "INSERTION CAT CONTROL DEPTH="), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("I1_AC1DEPTH", 0x030010, "INSERTION AC1 CONTROL DEPTH="), 0x40),
    command_rows::MuSeries(
        command_rows::Xg("I1_AC2DEPTH", 0x030011, "INSERTION AC2 CONTROL DEPTH="), 0x40),
});

// The command named `name`, or null.
inline const Command* FindCommand(std::string_view name) {
  // The table is passed as a view, so no row is copied. The result points to constant data that
  // lasts as long as the program: callers may keep it and must not free it, but they have to check
  // for null before using it. Ask SuggestCommand only after a null, because for a name that is in
  // the table it simply returns a name that is equal without underscores, which would read as "did
  // you mean" the very thing typed. It can also come back empty, when no name is within two edits.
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
