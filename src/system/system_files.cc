// The run's file seam on the system's own files.
#include "system/system_files.h"

#include <filesystem>
#include <system_error>

#include "system/byte_file.h"
#include "system/script_files.h"

namespace kelvane {
namespace {

// Passes each request of the seam on to the lookup functions, LineReader or ByteFile, and keeps no
// state between calls. Failures those raise pass straight through to the caller.
class SystemFileAccess final : public FileAccess {
 public:
  std::optional<std::string> FindFile(const std::string& name, LookupFailure on_failure) override {
    // The qualifier is needed: a bare FindFile here would name this member and not the free
    // function.
    return kelvane::FindFile(name, on_failure);
  }
  std::optional<std::string> FindFirst(const std::vector<std::string>& names,
                                       LookupFailure on_failure) override {
    return FindFirstOf(names, on_failure);
  }
  bool MayRead(const std::string& path) override { return kelvane::MayRead(path); }
  bool IsFolder(const std::string& name) override {
    std::error_code error;
    // With `error` given, a failed look does not throw but counts as no folder.
    return !name.empty() && std::filesystem::is_directory(name, error);
  }
  std::unique_ptr<LineSource> OpenScript(const std::string& path) override {
    return std::make_unique<LineReader>(path);
  }
  std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, uint64_t limit) override {
    ByteFile file(path);
    std::optional<std::vector<uint8_t>> bytes;
    // A file of exactly `limit` bytes is still read; a larger one gives nothing, yet is closed
    // below all the same.
    if (file.size() <= limit) bytes = file.ReadAll(limit);
    file.Close();
    return bytes;
  }
};

}  // namespace

FileAccess& SystemFiles() {
  static SystemFileAccess files;
  return files;
}

}  // namespace kelvane
