// The switch table's handlers and the pass over the arguments.
#include "app/switches.h"

#include <algorithm>
#include <charconv>

#include "commands/command_table.h"
#include "common/hex.h"
#include "common/stop.h"
#include "common/text.h"
#include "mpu/receiver.h"
#include "outputs/midi_out.h"
#include "outputs/output_wait.h"

namespace kelvane {
namespace {

// The row of a long switch, "--NAME" or "--NAME=VALUE", and its value after "=".
const Switch* FindLongSwitch(SwitchPass& pass) {
  const std::string_view text = pass.argument.substr(2);
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  pass.value_given = equals != std::string_view::npos;
  pass.value = pass.value_given ? text.substr(equals + 1) : std::string_view();
  for (const Switch& row : kSwitches) {
    // The "?" row has no long name; without the first test a bare "--" would match it and ask for
    // help.
    if (row.long_name.empty() || !EqualsIgnoringCase(row.long_name, name)) continue;
    // A value on a switch that takes none makes the whole argument unknown: "--quiet=1" finds the
    // quiet row and still returns null.
    return row.takes_value || !pass.value_given ? &row : nullptr;
  }
  return nullptr;
}

// The row of a short switch, by the one letter after "/" or "-", and its value: the text
// after the first "=", else the text after the letter (/P330 is /P=330).
const Switch* FindShortSwitch(SwitchPass& pass) {
  const std::string_view argument = pass.argument;
  if (argument.size() < 2) return nullptr;
  const size_t equals = argument.find('=');
  pass.value_given = equals != std::string_view::npos;
  // Text attached to the letter leaves value_given false: "/P330" gives "330" and false,
  // "/PORT=220" gives "220" and true. ApplyOutput and TakesValueApart depend on the difference.
  pass.value = argument.substr(pass.value_given ? equals + 1 : 2);
  const char letter = UpperCase(argument.substr(1, 1))[0];
  for (const Switch& row : kSwitches) {
    // Only the letter is compared, so "-Quiet" is the Q row, and its value "uiet" stays unread by
    // ApplyQuiet. Rows with '\0' have a long form only.
    if (row.letter != '\0' && row.letter == letter) return &row;
  }
  return nullptr;
}

// True when a switch written so takes its value from the next argument, if it takes one:
// the long form and the "-" letter alone, with nothing after them (--port, -O).
bool TakesValueApart(const SwitchPass& pass) {
  if (pass.value_given) return false;
  // The length test keeps "-OUT" from taking the next argument as its value; only a bare letter
  // such as "-O" does.
  return pass.argument.starts_with("--") || (pass.argument.size() == 2 && pass.argument[0] == '-');
}

// Applies the switch at `arguments[index]`, or marks it unknown; returns the index of the
// last argument it used.
size_t ReadSwitch(SwitchPass& pass, const std::vector<std::string>& arguments, size_t index) {
  pass.argument = arguments[index];
  // The pass is reused for each switch, so this flag is cleared here; value and value_given are
  // set afresh by a lookup that finds a row.
  pass.value_apart = false;
  const Switch* row =
      pass.argument.starts_with("--") ? FindLongSwitch(pass) : FindShortSwitch(pass);
  if (row == nullptr) {
    pass.end = SwitchEnd::kUnknown;
    pass.unknown = std::string(pass.argument);
    return index;
  }
  // The next argument is taken whole, even when it looks like a switch: "--output /V" names the
  // output "/V". With no argument left the value stays empty, and the handler decides what that
  // means.
  if (row->takes_value && TakesValueApart(pass) && index + 1 < arguments.size()) {
    pass.value = arguments[++index];
    pass.value_given = pass.value_apart = true;
  }
  row->apply(pass);
  return index;
}

// Because this never returns, callers may dereference their optional right after the test.
[[noreturn]] void InvalidPause(const SwitchPass& pass) {
  throw RunStop(kExitBadUsage, "ERROR: Invalid pause: " + pass.AsGiven());
}

}  // namespace

void ApplyHelp(SwitchPass& pass) { pass.end = SwitchEnd::kHelp; }
void ApplyVersion(SwitchPass& pass) { pass.end = SwitchEnd::kVersion; }
void ApplyVerbose(SwitchPass& pass) { pass.run.verbose_mode = true; }
void ApplyQuiet(SwitchPass& pass) { pass.run.quiet_mode = true; }

void ApplyPort(SwitchPass& pass) {
  std::optional<uint16_t> address = ParsePortAddress(UpperCase(pass.value));
  // ParsePortAddress knows only upper-case marks, so "2A0h" becomes "2A0H" here and then 0x2A0.
  if (!address) {
    throw RunStop(kExitBadUsage, "ERROR: Invalid port address: " + pass.AsGiven());
  }
  pass.run.port_base = *address;
}

void ApplyBytePause(SwitchPass& pass) {
  std::optional<uint32_t> pause = ParseBytePause(pass.value);
  if (!pause) InvalidPause(pass);
  pass.run.pauses.byte_us = *pause;
  pass.byte_pause_given = true;
}

void ApplyMessagePause(SwitchPass& pass) {
  std::optional<uint32_t> pause = ParsePause(pass.value, kMessagePauseLimitMs);
  if (!pause) InvalidPause(pass);
  pass.run.pauses.message_ms = *pause;
  pass.message_pause_given = true;
}

void ApplyChunk(SwitchPass& pass) {
  std::optional<uint32_t> bytes = ParsePause(pass.value, kChunkLimitBytes);
  if (!bytes) throw RunStop(kExitBadUsage, "ERROR: Invalid chunk size: " + pass.AsGiven());
  pass.run.pauses.chunk_bytes = *bytes;
  pass.chunk_given = true;
}

void ApplyChunkPause(SwitchPass& pass) {
  std::optional<uint32_t> pause = ParsePause(pass.value, kChunkPauseLimitMs);
  if (!pause) InvalidPause(pass);
  pass.run.pauses.chunk_pause_ms = *pause;
  pass.chunk_pause_given = true;
}

void ApplyOutput(SwitchPass& pass) {
  // The name is taken as written, case and all: everything after the first "=", the next
  // argument whole, or in the "/" form the text after the letter (/Oout.syx, as /P330;
  // /O/dev/midi1 is a path item). -OUT is no name: a mistyped --out.
  const bool attached = pass.argument.starts_with('/') && !pass.value.empty();
  // "/O=" passes with an empty name, since the "=" counts as given. "-OUT" stops here: its "UT" is
  // neither given nor attached in the "/" form.
  if (!pass.value_given && !attached) {
    throw RunStop(kExitBadUsage, "ERROR: Missing output name: " + pass.AsGiven());
  }
  pass.output = std::string(pass.value);
}

void ApplyList(SwitchPass& pass) { pass.list = true; }
void ApplyIdentify(SwitchPass& pass) { pass.identify = true; }
void ApplyReceiveAll(SwitchPass& pass) { pass.receive_all = true; }
void ApplySettings(SwitchPass& pass) { pass.settings = true; }
void ApplyChanges(SwitchPass& pass) { pass.changes = true; }
void ApplyMonitor(SwitchPass& pass) { pass.monitor = true; }

void ApplyWholeMid(SwitchPass& pass) { pass.run.whole_mid = true; }

void ApplyReceive(SwitchPass& pass) {
  if (!pass.value_given || pass.value.empty()) {
    throw RunStop(kExitBadUsage, "ERROR: Missing receive file: " + pass.AsGiven());
  }
  pass.receive_file = std::string(pass.value);
}

void ApplyTimeout(SwitchPass& pass) {
  std::optional<uint32_t> timeout = ParsePause(pass.value, kAnswerTimeoutLimitMs);
  if (!timeout) {
    throw RunStop(kExitBadUsage, "ERROR: Invalid timeout: " + pass.AsGiven());
  }
  pass.run.answer_timeout_ms = *timeout;
}

void ApplyWait(SwitchPass& pass) {
  std::optional<uint32_t> wait_s = ParseOutputWait(pass.value);
  if (!wait_s) throw RunStop(kExitBadUsage, "ERROR: Invalid wait: " + pass.AsGiven());
  pass.output_wait_s = *wait_s;
}

void ApplyChecksums(SwitchPass& pass) {
  std::optional<ChecksumMode> mode = ParseChecksumMode(pass.value);
  if (!mode) {
    throw RunStop(kExitBadUsage,
                  "ERROR: Invalid checksum mode: " + pass.AsGiven() + " (check, fix or off)");
  }
  pass.run.checksums = *mode;
  pass.checksums_given = true;
}

// A WinMM input by number or name, as midi: names an output; only where WinMM is.
void ApplyInput(SwitchPass& pass) {
  const std::string_view value = pass.value;
  // The size test refuses the prefix with nothing after it. Form is checked before platform, so a
  // malformed value gets the same message everywhere.
  if (!value.starts_with(kMidiOutPrefix) || value.size() == kMidiOutPrefix.size()) {
    throw RunStop(kExitBadUsage,
                  "ERROR: Invalid input: " + pass.AsGiven() + " (midi:N or midi:NAME)");
  }
  if (!MidiOutBuiltIn()) {
    throw RunStop(kExitBadUsage, "ERROR: Invalid input: " + pass.AsGiven() + " (Windows only)");
  }
  pass.input = std::string(value.substr(kMidiOutPrefix.size()));
}

void ApplyNoRealTime(SwitchPass& pass) {
  pass.run.real_time_wanted = false;
  pass.real_time_given = true;
}

void ApplyDevice(SwitchPass& pass) {
  std::optional<uint8_t> device = ParseDeviceNumber(pass.value);
  if (!device) {
    throw RunStop(kExitBadUsage, "ERROR: Invalid device number: " + pass.AsGiven());
  }
  pass.run.device_number = *device;
  pass.device_given = true;
}

void ApplyExplain(SwitchPass& pass) {
  // Text attached to the letter does not count here, unlike for the output: "/Enotes" has a value
  // but value_given is false, so it stops.
  if (!pass.value_given || pass.value.empty()) {
    throw RunStop(kExitBadUsage, "ERROR: Missing file name: " + pass.AsGiven());
  }
  pass.explain = std::string(pass.value);
}

bool IsSwitch(std::string_view argument) {
  return !argument.empty() && argument != "-" && (argument[0] == '/' || argument[0] == '-') &&
         !IsPathNotSwitch(argument);
}

void ClaimStandardInput(SwitchPass& pass, std::string_view reader) {
  if (!pass.standard_input_reader.empty()) {
    throw RunStop(kExitBadUsage, "ERROR: Standard input can be read only once: " +
                                     pass.standard_input_reader + " and " + Printable(reader));
  }
  pass.standard_input_reader = Printable(reader);
}

std::string SwitchPass::AsGiven() const {
  std::string given(argument);
  if (value_apart) given.append(" ").append(value);
  return Printable(given);
}

SwitchPass ReadSwitches(RunState& run, const std::vector<std::string>& arguments) {
  // The pass keeps a reference to run and views into arguments, items included, so both must
  // outlive it.
  SwitchPass pass{.run = run};
  // Index 0 is the program name. The first switch that sets an end decides: in "/V /? /X" verbose
  // is applied, help ends the loop and "/X" is never read.
  for (size_t i = 1; i < arguments.size() && pass.end == SwitchEnd::kNone; ++i) {
    if (IsSwitch(arguments[i])) {
      // The returned index is the last argument used, so ++i also steps over a value taken from
      // the next argument.
      i = ReadSwitch(pass, arguments, i);
    } else {
      if (arguments[i] == "-") ClaimStandardInput(pass, "-");
      pass.items.push_back(arguments[i]);
    }
  }
  return pass;
}

namespace {

bool HasBlank(std::string_view text) { return text.find_first_of(" \t") != std::string_view::npos; }

// The switch of the table that `line` is exactly, written as the command line takes it.
const Switch* ExactSwitch(std::string_view line) {
  if (line.starts_with("--")) {
    const std::string_view rest = line.substr(2);
    // npos is the largest size_t, so min picks whichever separator comes first, or npos when there
    // is none. In "--chunk 40" the name ends at 5 and the value is "40".
    const size_t end = std::min(rest.find('='), rest.find(' '));
    const std::string name = UpperCase(rest.substr(0, end));
    for (const Switch& row : kSwitches) {
      if (row.long_name.empty() || UpperCase(row.long_name) != name) continue;
      if (!row.takes_value) return end == std::string_view::npos ? &row : nullptr;
      if (end == std::string_view::npos) return nullptr;
      const std::string_view value = rest.substr(end + 1);
      return !value.empty() && !HasBlank(value) ? &row : nullptr;
    }
    return nullptr;
  }
  if (line.size() < 2 || (line[0] != '/' && line[0] != '-') || HasBlank(line) ||
      IsPathNotSwitch(line)) {
    return nullptr;
  }
  const char letter = UpperCase(line.substr(1, 1))[0];
  for (const Switch& row : kSwitches) {
    if (row.letter == '\0' || row.letter != letter) continue;
    if (line.size() == 2) return row.takes_value ? nullptr : &row;
    if (!row.takes_value) return nullptr;
    // Three characters are "/D=" with nothing after it, which is refused; "/D=3" has four and
    // passes.
    if (line[2] == '=') return line.size() > 3 ? &row : nullptr;
    // A value written on the letter, as /P330 and /D3 take it; no other word (/Old notes).
    const std::string value = UpperCase(line.substr(2));
    if (row.letter == 'P' && ParsePortAddress(value)) return &row;
    if (row.letter == 'D' && ParseDeviceNumber(value)) return &row;
    return nullptr;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> SwitchInScript(std::string_view line) {
  const Switch* row = ExactSwitch(line);
  if (row == nullptr) return std::nullopt;
  // The script command of the switch's own name: --byte-pause and BYTE_PAUSE=.
  std::string command = UpperCase(row->long_name);
  std::ranges::replace(command, '-', '_');
  // An empty string and nullopt differ: "--wait=3" is a switch without a script command and gives
  // an empty string, while nullopt means that the line is no switch.
  if (row->long_name.empty() || FindCommand(command) == nullptr) return std::string();
  return "; in a script " + command + "= sets it, in hex";
}

std::optional<std::string> SuggestSwitch(std::string_view argument) {
  if (!argument.starts_with("--")) return std::nullopt;
  // Without "=" find returns npos, and npos - 2 is still longer than the text, so substr runs to
  // its end.
  const std::string typed = UpperCase(argument.substr(2, argument.find('=') - 2));
  std::vector<std::string> upper;
  for (const Switch& row : kSwitches) upper.push_back(UpperCase(row.long_name));
  // Built only after upper is complete: growing that vector moves its strings and would leave
  // earlier views dangling.
  const std::vector<std::string_view> names(upper.begin(), upper.end());
  const std::optional<size_t> closest = ClosestName(typed, names);
  // Every row went into names, even the one without a long name, so the index fits kSwitches
  // directly; that row must then be refused here.
  if (!closest || kSwitches[*closest].long_name.empty()) return std::nullopt;
  return "--" + std::string(kSwitches[*closest].long_name);
}

std::optional<uint16_t> ParsePortAddress(std::string_view text) {
  // One mark only: "0X330H" loses its "0X", keeps the H and fails the digit test.
  if (text.starts_with("0X")) {
    text.remove_prefix(2);
  } else if (text.ends_with('H')) {
    text.remove_suffix(1);
  }
  // The length counts after the mark is gone and includes leading zeros: "0330" passes, "12345"
  // does not.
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

std::optional<uint32_t> ParseOutputWait(std::string_view text) {
  return ParsePause(text, kMostOutputWaitS);
}

std::optional<uint32_t> ParseBytePause(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const std::optional<uint32_t> whole = ParsePause(text.substr(0, point), kBytePauseLimitMs);
  if (!whole || decimals.size() > 3 || (point != std::string_view::npos && decimals.empty())) {
    return std::nullopt;
  }
  uint32_t fraction_us = 0;
  // Missing decimals count as zeros on the right: "0.32" runs through 3, 2 and 0 and makes 320,
  // "0.005" makes 5.
  for (size_t i = 0; i < 3; ++i) {
    const char digit = i < decimals.size() ? decimals[i] : '0';
    // The point was searched once, so in "1.2.3" the decimals are "2.3" and the second point is
    // refused here.
    if (digit < '0' || digit > '9') return std::nullopt;
    fraction_us = fraction_us * 10 + static_cast<uint32_t>(digit - '0');
  }
  const uint32_t us = *whole * 1000 + fraction_us;
  // The limit on the whole part does not cover the decimals: with a limit of 1000, "1000.001"
  // makes 1000001 and is refused, "1000.0" makes 1000000 and passes.
  if (us > kBytePauseLimitMs * 1000) return std::nullopt;
  return us;
}

std::optional<ChecksumMode> ParseChecksumMode(std::string_view text) {
  if (EqualsIgnoringCase(text, "check")) return ChecksumMode::kCheck;
  if (EqualsIgnoringCase(text, "fix")) return ChecksumMode::kFix;
  if (EqualsIgnoringCase(text, "off")) return ChecksumMode::kOff;
  return std::nullopt;
}

std::optional<uint32_t> ParsePause(std::string_view text, uint32_t limit_ms) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;  // no sign
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // stop must reach the end, which refuses "1E3" and "5 "; a number too large for 32 bits, such as
  // 99999999999, comes back as an error.
  if (error != std::errc() || stop != end || value > limit_ms) return std::nullopt;
  return value;
}

}  // namespace kelvane
