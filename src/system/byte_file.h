// Reading a binary file: whole, up to a limit (a SysEx file), or a piece at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "system/fd_io.h"
#include "system/old_content.h"

namespace kelvane {

// A regular file opened for reading. A failure to open, read or close ends the run with the
// run-time error report for the system's error number, as for a script. A file that this run
// writes in place (OldContent) is read as it was before the run wrote it.
class ByteFile {
 public:
  explicit ByteFile(const std::string& path);
  // Standard input, read as it comes (a pipe, a terminal or a file), named `name` in messages.
  static ByteFile StandardInput(const std::string& name);
  // A file read as it comes: a regular file, or a named pipe or character device
  // (/dev/stdin, /dev/fd/63), as scripts are read.
  static ByteFile Stream(const std::string& path);

  bool regular() const { return regular_; }  // a regular file, whose size is known

  uint64_t size() const { return size_; }  // as the file was when opened (bytes)
  // Every byte from the file's start to its end, in one copy that nothing changes after
  // the read; nothing when the file holds more than `limit` bytes by then (one that grew
  // since it was opened included).
  std::optional<std::vector<uint8_t>> ReadAll(uint64_t limit);
  // The next piece of at most 64 KiB, for a file read as it comes; empty at its end.
  std::span<const uint8_t> Next();
  // Goes on from `offset` bytes into the file.
  void SeekTo(uint64_t offset);
  void Close();

 private:
  ByteFile(UniqueFd fd, const std::string& name) : path_(name), fd_(std::move(fd)) {}

  std::string path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
  bool regular_ = true;
  std::vector<uint8_t> buffer_;      // the last piece Next read
  const OldContent* old_ = nullptr;  // read in place of the file, where there is one
  uint64_t old_position_ = 0;        // how far into it Next has read (bytes)
};

}  // namespace kelvane
