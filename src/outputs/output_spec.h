// The output a name stands for (KELVANE_OUTPUT or /O=NAME), told by the name alone.
#pragma once

#include <string>
#include <string_view>

namespace kelvane {

enum class OutputKind {
  kIoPorts,         // unset, empty or "port": the MPU-401 itself
  kSyxCapture,      // "*.syx": the bytes sent, as they are
  kMidiFile,        // "*.mid", "*.midi": a Standard MIDI File timed on the capture's clock
  kAlsaRawMidi,     // "hw:...": an ALSA raw MIDI device, by any name ALSA takes
  kAlsaSequencer,   // "seq:ADDRESS": an ALSA sequencer port
  kDevicePath,      // any other name with a separator ("/"; "\\" too on Windows): a device
  kStandardOutput,  // "-": the file on standard output, written as a device is
  kMidiOut,         // "midi:N", "midi:NAME": a listed MIDI output (WinMM; ALSA by name)
};

// An output as the user named it; `name` is what opens it (the address after "seq:", the
// device after "midi:").
struct OutputSpec {
  OutputKind kind;
  std::string name;
  std::string input = {};  // for "midi:": the input --input names (after "midi:"); empty: its own
  bool operator==(const OutputSpec&) const = default;
};

// The forms of output name, for the line after an unknown one.
inline constexpr std::string_view kOutputForms =
    "Outputs are port, FILE.syx, FILE.mid, hw:CARD,DEV, seq:CLIENT:PORT, a device path or - "
    "(standard output).";

// Tells which output `value` names, without looking at the file system, so that it may be
// called while the process still holds privilege. An unknown name ends the run with
// "ERROR: Unknown output: " + value and the forms (exit status 2), an ALSA name in a build
// without ALSA with "ERROR: ALSA outputs are not built in: " + value (exit status 2).
OutputSpec ParseOutputSpec(std::string_view value);

// Checks that `value` names a file that can receive what the run hears (--receive): a .syx
// or a .mid capture, or a .cfg script. Any other name ends the run with
// "ERROR: Invalid receive file: " + value + " (a .syx, .mid or .cfg file)" (exit status 2).
void CheckReceiveFileName(std::string_view value);

// Whether a receive file is written as a script (a name that ends in ".cfg", in any case).
bool IsScriptReceiveFile(std::string_view value);

// The stop for a name that names no output.
[[noreturn]] void ThrowUnknownOutput(std::string_view value);

}  // namespace kelvane
