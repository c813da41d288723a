// The program's arguments and environment variables as UTF-8 text, whatever the system's own
// encoding of them: the rest of the program takes every text as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// The arguments, the program's name first. `argc` and `argv` are main's; a system whose
// command line is wider than its narrow strings (Windows) reads its own instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The value of the environment variable `name` (ASCII); none when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace kelvane
