// Script files where the system's own file access is not written yet: a name is found only
// as it is written, and reading one fails with "Function not implemented".
#include "platform/files.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/stop.h"

namespace kelvane {

std::optional<std::string> FindFile(const std::string& name, LookupFailure) {
  std::error_code error;
  if (std::filesystem::is_regular_file(name, error)) return name;
  return std::nullopt;
}

bool MayRead(const std::string&) { return true; }

LineReader::LineReader(const std::string& path) : path_(path) { throw SystemError(ENOSYS, path_); }

std::optional<std::string> LineReader::NotAScript() { return std::nullopt; }

bool LineReader::Next(std::string&) { return false; }

void LineReader::Close() {
  ended_ = true;
  position_ = 0;
  after_carriage_return_ = false;
}

bool LineReader::Fill() { return false; }

}  // namespace kelvane
