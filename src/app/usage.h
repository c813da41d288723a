// The banner and the usage screen.
#pragma once

#include <string>
#include <string_view>

#include "common/console.h"

namespace kelvane {

void PrintBanner(Console& console);

// The one line of --version: "kelvane " and the version.
void PrintVersion(Console& console);

// The program's name as the usage screen shows it: the path after its last separator ("/";
// on Windows "\" too), without its first "." and the three characters after it.
std::string ProgramName(std::string_view program_path);

// Prints the usage screen and ends the run with `status`; never returns.
[[noreturn]] void ShowUsage(Console& console, std::string_view program_path, int status);

}  // namespace kelvane
