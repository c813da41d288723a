// Parameter changes by address, XG and GS.
#include "commands/parameters.h"

#include "commands/frames.h"
#include "common/hex.h"

namespace kelvane {
namespace {

std::vector<uint8_t> Encode(const ValueRule& rule, uint16_t value) {
  switch (rule.encoding) {
    case Encoding::kSevenBitPair:
      return {static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
    case Encoding::kNibbles: {
      std::vector<uint8_t> data;
      for (int shift = 4 * (rule.bytes - 1); shift >= 0; shift -= 4) {
        data.push_back(static_cast<uint8_t>((value >> shift) & 0x0F));
      }
      return data;
    }
    case Encoding::kBytes: {
      std::vector<uint8_t> data;
      for (int shift = 8 * (rule.bytes - 1); shift >= 0; shift -= 8) {
        data.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
      }
      return data;
    }
    case Encoding::kByte:
      break;
  }
  return {static_cast<uint8_t>(value)};
}

// `count_low` to `count_high` data bytes of 00 to 7F, written as hex digits (other characters
// skipped), or nothing.
std::optional<std::vector<uint8_t>> DataBytes(std::string_view value, size_t count_low,
                                              size_t count_high) {
  HexPairs pairs = PairHexDigits(value);
  if (pairs.lone_digit || pairs.bytes.size() < count_low || pairs.bytes.size() > count_high) {
    return std::nullopt;
  }
  for (uint8_t byte : pairs.bytes) {
    if (byte > 0x7F) return std::nullopt;
  }
  return std::move(pairs.bytes);
}

// What a value is shown as: a name's own text, else the value as given.
std::string Shown(const Command& command, const std::string& value) {
  if (const NamedMessage* name = FindByName(command.names, value)) {
    return std::string(name->description);
  }
  return value;
}

// A row that takes names only (P_MODE) refuses as the type commands do; the others with the
// invalid-value warning and their range.
void WarnRefused(RunState& run, const Command& command, std::string_view value) {
  if (command.rule.digits == 0) return WarnUnknownName(run, command, value);
  WarnInvalidValue(run, command, value);
}

}  // namespace

std::string ParameterMessage(Framing framing, uint32_t address, std::span<const uint8_t> data) {
  const frames::Address where = frames::AddressOf(address);
  return FormatHexBytes(framing == Framing::kGs ? frames::GsDataSet(0, where, data)
                                                : frames::XgParameterChange(0, where, data));
}

std::optional<std::vector<uint8_t>> ParameterData(const Command& command, std::string_view value) {
  if (const NamedMessage* name = FindByName(command.names, value)) {
    return PairHexDigits(name->data).bytes;
  }
  const ValueRule& rule = command.rule;
  if (rule.digits == 0 || CountHexDigits(value) != rule.digits) return std::nullopt;
  const std::optional<uint16_t> number = ParseHexValue(value);
  if (!number || *number < rule.low || *number > rule.high) return std::nullopt;
  std::vector<uint8_t> data = Encode(rule, *number);
  for (uint8_t byte : data) {
    if (byte > 0x7F) return std::nullopt;  // kBytes: each byte a data byte
  }
  return data;
}

void SetParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<std::vector<uint8_t>> data = ParameterData(command, call.value1);
  if (!data) return WarnRefused(run, command, call.value1);
  SendCommandMessage(run, ParameterMessage(command.framing, command.parameter, *data),
                     std::string(command.description) + Shown(command, call.value1));
}

std::optional<Arguments> ArgumentsOf(const Command& command, std::string_view value) {
  if (command.takes == Takes::kNoteAndValue) {
    if (value == "*" || value == "0*") return Arguments{kFirstDrumNote, kLastDrumNote};
    const std::optional<uint16_t> note = ParseHexValue(value);
    if (value.size() != 2 || !IsAllHexDigits(value) || !note || *note < kFirstDrumNote ||
        *note > kLastDrumNote) {
      return std::nullopt;
    }
    return Arguments{static_cast<uint8_t>(*note), static_cast<uint8_t>(*note)};
  }
  // A part: one hex digit 0-F (zero-filled: 00 to 0F), or "*" for all sixteen; anything else
  // (10, 16, X) is refused, never taken as all sixteen.
  if (value == "0*") return Arguments{0, 15};
  const std::optional<uint8_t> part = OneOfSixteen(value);
  if (value.size() != 2 || !part) return std::nullopt;
  return Arguments{*part, *part};
}

uint8_t GsBlock(uint8_t part) {
  if (part == 9) return 0;
  return part < 9 ? static_cast<uint8_t>(part + 1) : part;
}

uint32_t ArgumentAddress(const Command& command, uint8_t argument) {
  if (command.framing == Framing::kGsPart)
    return command.parameter | uint32_t{GsBlock(argument)} << 8;
  return command.parameter | uint32_t{argument} << 8;
}

std::string ArgumentShown(const Command& command, uint8_t argument) {
  if (command.framing == Framing::kXgDrum) {
    const char setup = kHexDigits[((command.parameter >> 16) & 0x0F) + 1];
    return std::string("S=") + setup + " N=" + FormatHex(argument) + " ";
  }
  return "P=" + std::string(1, kHexDigits[argument & 0x0F]) + " ";
}

// Value1 names the part or the note; one message each, in order. A part or note that is none
// is refused before the value is read.
void SetPartParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<Arguments> arguments = ArgumentsOf(command, call.value1);
  if (!arguments && command.takes == Takes::kNoteAndValue) {
    return run.Warn("Invalid note for " + std::string(command.name) + ": " + call.value1 +
                    " (0D to 5B, hexadecimal; * for all)");
  }
  if (!arguments) {
    return run.Warn("Invalid part for " + std::string(command.name) + ": " + call.value1 +
                    " (0 to F, the first part is 0; * for all)");
  }
  const std::optional<std::vector<uint8_t>> data = ParameterData(command, call.value2);
  if (!data) return WarnRefused(run, command, call.value2);
  const std::string shown = Shown(command, call.value2);
  const Framing framing = command.framing == Framing::kGsPart ? Framing::kGs : Framing::kXg;
  for (unsigned argument = arguments->first; argument <= arguments->last; ++argument) {
    const auto one = static_cast<uint8_t>(argument);
    SendCommandMessage(run, ParameterMessage(framing, ArgumentAddress(command, one), *data),
                       ArgumentShown(command, one) + std::string(command.description) + shown);
  }
}

// NAME=aaaaaa=dd..: three address bytes and one to four data bytes (GS: sixteen), each 00
// to 7F.
void SetAnyParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<std::vector<uint8_t>> address = DataBytes(call.value1, 3, 3);
  if (!address) return WarnInvalidValue(run, command, call.value1);
  const std::optional<std::vector<uint8_t>> data =
      DataBytes(call.value2, 1, MostDataBytes(command.framing));
  if (!data) return WarnInvalidValue(run, command, call.value2);
  const uint32_t where =
      uint32_t{(*address)[0]} << 16 | uint32_t{(*address)[1]} << 8 | (*address)[2];
  SendCommandMessage(run, ParameterMessage(command.framing, where, *data),
                     std::string(command.description) + call.value1 + "=" + call.value2);
}

}  // namespace kelvane
