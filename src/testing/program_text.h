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
