// Script lookup where the system's own is not written yet: a name is found only as it is
// written.
#include "system/script_files.h"

#include <filesystem>
#include <system_error>

namespace kelvane {

std::optional<std::string> FindFile(const std::string& name, LookupFailure) {
  std::error_code error;
  if (std::filesystem::is_regular_file(name, error)) return name;
  return std::nullopt;
}

bool MayRead(const std::string&) { return true; }

std::optional<std::string> FindFirstOf(const std::vector<std::string>& names,
                                       LookupFailure on_failure) {
  for (const std::string& name : names) {
    if (std::optional<std::string> found = FindFile(name, on_failure)) return found;
  }
  return std::nullopt;
}

}  // namespace kelvane
