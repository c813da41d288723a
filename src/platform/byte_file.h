// Reading a binary file (a SysEx file) whole, up to a limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd_io.h"

namespace kelvane {

// A regular file opened for reading. A failure to open, read or close ends the run with the
// run-time error report for the system's error number, as for a script.
class ByteFile {
 public:
  explicit ByteFile(const std::string& path);

  uint64_t size() const { return size_; }  // as the file was when opened (bytes)
  // Every byte from the file's start to its end, in one copy that nothing changes after
  // the read; nothing when the file holds more than `limit` bytes by then (one that grew
  // since it was opened included).
  std::optional<std::vector<uint8_t>> ReadAll(uint64_t limit);
  void Close();

 private:
  std::string path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
};

}  // namespace kelvane
