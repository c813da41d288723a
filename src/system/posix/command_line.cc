// Arguments and variables on POSIX systems: bytes as the program was given them.
#include "system/command_line.h"

#include <cstdlib>

namespace kelvane {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace kelvane
