// Telling outputs apart by their names.
#include "outputs/output_spec.h"

#include "common/path.h"
#include "common/stop.h"
#include "common/text.h"
#include "outputs/alsa.h"
#include "outputs/midi_out.h"

namespace kelvane {
namespace {

// Opened anew rather than written through descriptor 1, so that the output's flags and
// settings are its own.
constexpr std::string_view kStandardOutputPath = "/dev/stdout";

// Prefixes are matched in lower case only, unlike "port" and the file endings.
constexpr std::string_view kRawMidiPrefix = "hw:";
constexpr std::string_view kSequencerPrefix = "seq:";

// `value` is the name as the user gave it, for the error; `name` is what the open is given.
OutputSpec AlsaSpec(OutputKind kind, std::string_view value, std::string_view name) {
  if (!AlsaOutputsBuiltIn()) {
    throw RunStop(kExitBadUsage, "ERROR: ALSA outputs are not built in: " + Printable(value));
  }
  return {kind, std::string(name)};
}

}  // namespace

void ThrowUnknownOutput(std::string_view value) {
  throw RunStop(kExitBadUsage,
                "ERROR: Unknown output: " + Printable(value) + "\n" + std::string(kOutputForms));
}

// The order of the tests decides names that fit several forms: a prefix wins over an ending, and
// an ending over a separator, so "hw:x.syx" is an ALSA device and "dir/x.syx" a capture, not a
// device path.
OutputSpec ParseOutputSpec(std::string_view value) {
  if (value.empty() || EqualsIgnoringCase(value, "port")) return {OutputKind::kIoPorts, ""};
  if (value == "-") return {OutputKind::kStandardOutput, std::string(kStandardOutputPath)};
  // A bare "hw:" names no device; it falls through every later test and ends as an unknown output.
  // The prefix stays in the name here, while "seq:" is cut off below.
  if (value.starts_with(kRawMidiPrefix) && value.size() > kRawMidiPrefix.size()) {
    return AlsaSpec(OutputKind::kAlsaRawMidi, value, value);
  }
  if (value.starts_with(kSequencerPrefix) && value.size() > kSequencerPrefix.size()) {
    return AlsaSpec(OutputKind::kAlsaSequencer, value, value.substr(kSequencerPrefix.size()));
  }
  if (value.starts_with(kMidiOutPrefix) && value.size() > kMidiOutPrefix.size() &&
      (MidiOutBuiltIn() || AlsaOutputsBuiltIn())) {
    return {OutputKind::kMidiOut, std::string(value.substr(kMidiOutPrefix.size()))};
  }
  if (EndsWithIgnoringCase(value, ".syx")) return {OutputKind::kSyxCapture, std::string(value)};
  if (EndsWithIgnoringCase(value, ".mid") || EndsWithIgnoringCase(value, ".midi")) {
    return {OutputKind::kMidiFile, std::string(value)};
  }
  if (HasPathSeparator(value)) {
    return {OutputKind::kDevicePath, std::string(value)};
  }
  ThrowUnknownOutput(value);
}

bool IsScriptReceiveFile(std::string_view value) {
  // The ending alone, ".cfg", is not a name for a script.
  return value.size() > 4 && EndsWithIgnoringCase(value, ".cfg");
}

void CheckReceiveFileName(std::string_view value) {
  if (IsScriptReceiveFile(value)) return;
  // Told by the ending first: a name that is no output at all is still no receive file.
  const bool capture_ending = EndsWithIgnoringCase(value, ".syx") ||
                              EndsWithIgnoringCase(value, ".mid") ||
                              EndsWithIgnoringCase(value, ".midi");
  if (capture_ending) {
    // The ending does not settle it: "hw:1.mid" parses as an ALSA device where ALSA is built in,
    // and so reaches the error below.
    const OutputKind kind = ParseOutputSpec(value).kind;
    if (kind == OutputKind::kSyxCapture || kind == OutputKind::kMidiFile) return;
  }
  throw RunStop(kExitBadUsage, "ERROR: Invalid receive file: " + Printable(value) +
                                   " (a .syx, .mid or .cfg file)");
}

}  // namespace kelvane
