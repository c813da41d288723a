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
  return Encode(rule, *number);
}

void SetParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<std::vector<uint8_t>> data = ParameterData(command, call.value1);
  if (!data) return WarnRefused(run, command, call.value1);
  SendCommandMessage(run, ParameterMessage(command.framing, command.parameter, *data),
                     std::string(command.description) + Shown(command, call.value1));
}

// Value1 names the part as BANK_MSB's names the channel: 0-F, anything else all sixteen,
// one message each, in order.
void SetPartParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<std::vector<uint8_t>> data = ParameterData(command, call.value2);
  if (!data) return WarnRefused(run, command, call.value2);
  const std::optional<uint8_t> one = OneOfSixteen(call.value1);
  const std::string shown = Shown(command, call.value2);
  for (uint8_t part = one.value_or(0); part <= one.value_or(15); ++part) {
    SendCommandMessage(
        run, ParameterMessage(Framing::kXg, command.parameter | (uint32_t{part} << 8), *data),
        "P=" + std::string(1, kHexDigits[part]) + " " + std::string(command.description) + shown);
  }
}

// NAME=aaaaaa=dd..: three address bytes and one to four data bytes, each 00 to 7F.
void SetAnyParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<std::vector<uint8_t>> address = DataBytes(call.value1, 3, 3);
  if (!address) return WarnInvalidValue(run, command, call.value1);
  const std::optional<std::vector<uint8_t>> data = DataBytes(call.value2, 1, 4);
  if (!data) return WarnInvalidValue(run, command, call.value2);
  const uint32_t where =
      uint32_t{(*address)[0]} << 16 | uint32_t{(*address)[1]} << 8 | (*address)[2];
  SendCommandMessage(run, ParameterMessage(command.framing, where, *data),
                     std::string(command.description) + call.value1 + "=" + call.value2);
}

}  // namespace kelvane
