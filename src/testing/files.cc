// Temporary folders and whole-file reading for the tests.
#include "testing/files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>

namespace kelvane::testing {
namespace {

std::optional<std::string> ReadIfThere(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of a name no other has taken, made by this call (create_directory is false for
// one that is there already), that only its owner may enter.
std::string MakeFreshFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "kelvane_%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFF'FFFF'FFFFull));
    const std::filesystem::path folder = base / name;
    if (std::filesystem::create_directory(folder)) {
      // The owner's alone, as mkdtemp makes it: tests rely on others being kept out.
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
      return folder.string();
    }
  }
  throw std::runtime_error("no fresh folder in " + base.string());
}

}  // namespace

TempFolder::TempFolder(Use use) {
  path_ = MakeFreshFolder();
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
