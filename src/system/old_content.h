// What a file held before this run began to write it in place: an item that names the file
// is read from this copy, so the run sends what the file held, not what the run wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvane {

// One file's old content, known for as long as this object lives (the process keeps a list
// of them: a file is found again by its device and inode, whatever name an item gives it).
class OldContent {
 public:
  // `bytes` is nothing when the file held more than the copy could take; `size` is what the
  // file held (bytes).
  OldContent(uint64_t device, uint64_t inode, uint64_t size,
             std::optional<std::vector<uint8_t>> bytes);
  ~OldContent();
  OldContent(const OldContent&) = delete;
  OldContent& operator=(const OldContent&) = delete;

  // The old content of the file at `device` and `inode`, if this run wrote it in place.
  static const OldContent* Find(uint64_t device, uint64_t inode);

  uint64_t size() const { return size_; }
  const std::optional<std::vector<uint8_t>>& bytes() const { return bytes_; }

 private:
  uint64_t device_;
  uint64_t inode_;
  uint64_t size_;
  std::optional<std::vector<uint8_t>> bytes_;
};

}  // namespace kelvane
