// The switch table's handlers and the pass over the arguments.
#include "app/switches.h"

#include <charconv>

#include "common/hex.h"
#include "common/stop.h"
#include "common/text.h"

namespace kelvane {
namespace {

// The row of a long switch, "--NAME" or "--NAME=VALUE", and its value.
const Switch* FindLongSwitch(std::string_view argument, std::string_view& value) {
  const std::string_view text = argument.substr(2);
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  value = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
  for (const Switch& row : kSwitches) {
    if (row.long_name.empty() || !EqualsIgnoringCase(row.long_name, name)) continue;
    return row.takes_value || equals == std::string_view::npos ? &row : nullptr;
  }
  return nullptr;
}

// The row of a short switch, by the one letter after "/" or "-", and its value: the text
// after the first "=", else the text after the letter (/P330 is /P=330).
const Switch* FindShortSwitch(std::string_view argument, std::string_view& value) {
  if (argument.size() < 2) return nullptr;
  const size_t equals = argument.find('=');
  value = argument.substr(equals == std::string_view::npos ? 2 : equals + 1);
  const char letter = UpperCase(argument.substr(1, 1))[0];
  for (const Switch& row : kSwitches) {
    if (row.letter != '\0' && row.letter == letter) return &row;
  }
  return nullptr;
}

// Applies one switch, or marks it unknown.
void ReadSwitch(SwitchPass& pass, std::string_view argument) {
  pass.argument = argument;
  const Switch* row = argument.starts_with("--") ? FindLongSwitch(argument, pass.value)
                                                 : FindShortSwitch(argument, pass.value);
  if (row == nullptr) {
    pass.end = SwitchEnd::kUnknown;
    pass.unknown = std::string(argument);
    return;
  }
  row->apply(pass);
}

[[noreturn]] void InvalidPause(std::string_view given) {
  throw RunStop(kExitBadUsage, "ERROR: Invalid pause: " + std::string(given));
}

}  // namespace

void ApplyHelp(SwitchPass& pass) { pass.end = SwitchEnd::kHelp; }
void ApplyVersion(SwitchPass& pass) { pass.end = SwitchEnd::kVersion; }
void ApplyVerbose(SwitchPass& pass) { pass.run.verbose_mode = true; }
void ApplyQuiet(SwitchPass& pass) { pass.run.quiet_mode = true; }

void ApplyPort(SwitchPass& pass) {
  std::optional<uint16_t> address = ParsePortAddress(UpperCase(pass.value));
  if (!address) {
    throw RunStop(kExitBadUsage, "ERROR: Invalid port address: " + std::string(pass.argument));
  }
  pass.run.port_base = *address;
}

void ApplyBytePause(SwitchPass& pass) {
  std::optional<uint32_t> pause = ParsePause(pass.value, kBytePauseLimitMs);
  if (!pause) InvalidPause(pass.argument);
  pass.run.byte_pause_ms = *pause;
  pass.byte_pause_given = true;
}

void ApplyMessagePause(SwitchPass& pass) {
  std::optional<uint32_t> pause = ParsePause(pass.value, kMessagePauseLimitMs);
  if (!pause) InvalidPause(pass.argument);
  pass.run.message_pause_ms = *pause;
  pass.message_pause_given = true;
}

void ApplyOutput(SwitchPass& pass) {
  // The name is taken as written, case and all, everything after the first "=".
  if (pass.argument.find('=') == std::string_view::npos) {
    throw RunStop(kExitBadUsage, "ERROR: Missing output name: " + std::string(pass.argument));
  }
  pass.output = std::string(pass.value);
}

void ApplyList(SwitchPass& pass) { pass.list = true; }

void ApplyDevice(SwitchPass& pass) {
  std::optional<uint8_t> device = ParseDeviceNumber(pass.value);
  if (!device) {
    throw RunStop(kExitBadUsage, "ERROR: Invalid device number: " + std::string(pass.argument));
  }
  pass.run.device_number = *device;
  pass.device_given = true;
}

bool IsSwitch(std::string_view argument) {
  return !argument.empty() && (argument[0] == '/' || argument[0] == '-') &&
         !IsAbsolutePath(argument.substr(0, argument.find('=')));
}

SwitchPass ReadSwitches(RunState& run, const std::vector<std::string>& arguments) {
  SwitchPass pass{.run = run};
  for (size_t i = 1; i < arguments.size() && pass.end == SwitchEnd::kNone; ++i) {
    if (IsSwitch(arguments[i])) ReadSwitch(pass, arguments[i]);
  }
  return pass;
}

std::optional<uint16_t> ParsePortAddress(std::string_view text) {
  if (text.starts_with("0X")) {
    text.remove_prefix(2);
  } else if (text.ends_with('H')) {
    text.remove_suffix(1);
  }
  if (!IsAllHexDigits(text) || text.size() > 4) return std::nullopt;
  std::optional<uint16_t> value = ParseHexValue(text);
  if (!value || *value == 0 || *value == 0xFFFF) return std::nullopt;
  return value;
}

std::optional<uint8_t> ParseDeviceNumber(std::string_view text) {
  const std::string digit = UpperCase(text);
  if (digit.size() != 1 || HexDigitValue(digit[0]) < 0) return std::nullopt;
  return static_cast<uint8_t>(HexDigitValue(digit[0]));
}

std::optional<uint32_t> ParsePause(std::string_view text, uint32_t limit_ms) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;  // no sign
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value > limit_ms) return std::nullopt;
  return value;
}

}  // namespace kelvane
