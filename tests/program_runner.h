// Runs the built kelvane as a child process and collects what it printed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::testing {

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::string directory = ".";                     // working directory of the child
  std::map<std::string, std::string> environment;  // the child's whole environment
  std::optional<long> max_open_files;              // RLIMIT_NOFILE for the child
};

// Runs the program under test (KELVANE_BINARY) with `arguments` (argument 0 is added).
ProgramResult RunKelvaneProgram(const std::vector<std::string>& arguments,
                                const ProgramOptions& options = {});

}  // namespace kelvane::testing
