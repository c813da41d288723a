// What the tests expect of the program wherever it runs: the texts it starts with, and
// whether this build runs under the sanitizers (whose runtime needs file descriptors and
// address space of its own).
#pragma once

#include <string>

namespace kelvane::testing {

inline const std::string kBanner =
    "--- Kelvane --- \n"
    "-- by Brimwold -- \n"
    "-  version 20120902  -\n";

// The usage screen's line of syntax, with the empty line before it.
inline const std::string kUsageLine =
    "\nkelvane [/P=xxx] [/V] [/Q] [file] [command] [midi data] [...]\n";

// The line that follows every failure of the output, on standard error.
inline const std::string kWayOut =
    "Choose an output with /O=NAME: kelvane --list shows them, /O=setup.syx captures to a "
    "file.\n";

// The end of the list of outputs: the capture forms, which need no device.
inline const std::string kCaptureForms =
    "Capture files, any name:\n"
    "  NAME.syx  the bytes sent, exactly\n"
    "  NAME.mid  a Standard MIDI File, timed to the millisecond\n";

// The console text of a run on `output` up to the interface's ready line.
inline std::string StartLines(const std::string& output) {
  return kBanner + "Using output " + output + ".\nMPU-401 ready.\n";
}

#ifdef KELVANE_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kelvane::testing
