// Files for the tests: a fresh temporary folder, and the whole content of a file.
#pragma once

#include <filesystem>
#include <string>

namespace kelvane::testing {

// A fresh folder, removed with everything in it when the object goes. Made the working
// directory while it lives, for the tests that name files as a user in that folder would.
class TempFolder {
 public:
  enum Use { kApart, kAsWorkingDirectory };
  explicit TempFolder(Use use = kApart);  // std::runtime_error when none can be made
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes `content` byte for byte to `name`, relative to the folder.
  void Write(const std::string& name, const std::string& content) const;
  // Removes everything in the folder, which stays.
  void Clear() const;

 private:
  std::string path_;
  std::filesystem::path previous_;  // the working directory before; empty: not changed
};

// The whole content of the file at `path`, byte for byte; empty when there is no such file
// (a capture that was never opened).
std::string ReadWholeFile(const std::filesystem::path& path);

// The same for a file that must be there: std::runtime_error when it cannot be read.
std::string ReadExistingFile(const std::filesystem::path& path);

}  // namespace kelvane::testing
