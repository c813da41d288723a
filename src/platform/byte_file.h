// Reading a binary file (a SysEx file) a piece at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/fd_io.h"

namespace kelvane {

// A regular file opened for reading. A failure to open, read or close ends the run with the
// run-time error report for the system's error number, as for a script.
class ByteFile {
 public:
  explicit ByteFile(const std::string& path);
  // Standard input, read as it comes (a pipe, a terminal or a file), named `name` in messages.
  static ByteFile StandardInput(const std::string& name);

  uint64_t size() const { return size_; }  // as the file was when opened (bytes)
  // The next piece of at most 64 KiB; empty at the end of the file.
  std::span<const uint8_t> Next();
  // Starts again from the first byte.
  void Rewind();
  // Goes on from `offset` bytes into the file.
  void SeekTo(uint64_t offset);
  void Close();

 private:
  ByteFile(UniqueFd fd, const std::string& name) : path_(name), fd_(std::move(fd)) {}

  std::string path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace kelvane
