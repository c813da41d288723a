// Which sample scripts a capture can run: those that wait for no answer from the synthesizer.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "commands/listening.h"
#include "testing/files.h"

namespace kelvane::testing {

// True for a script with a line that waits for the synthesizer's answer (XG_DUMP,
// XG_REQUEST): a capture cannot give one, so the listening tests run it instead.
inline bool WaitsForAnswers(const std::filesystem::path& script) {
  std::istringstream lines(ReadExistingFile(script));
  for (std::string line; std::getline(lines, line);) {
    if (NeedsAnswer(line)) return true;
  }
  return false;
}

}  // namespace kelvane::testing
