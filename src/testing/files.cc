// Temporary folders and whole-file reading for the tests.
#include "testing/files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace kelvane::testing {
namespace {

std::optional<std::string> ReadIfThere(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TempFolder::TempFolder(Use use) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvane_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
  if (use == kAsWorkingDirectory) {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& name, const std::string& content) const {
  std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
  std::ofstream(*this / name, std::ios::binary) << content;
}

void TempFolder::Clear() const {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  return ReadIfThere(path).value_or("");
}

std::string ReadExistingFile(const std::filesystem::path& path) {
  std::optional<std::string> text = ReadIfThere(path);
  if (!text) throw std::runtime_error("cannot read " + path.string());
  return *text;
}

}  // namespace kelvane::testing
