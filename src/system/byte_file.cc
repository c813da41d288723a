// Binary file reading.
#include "system/byte_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/stop.h"
#include "system/wait.h"

namespace kelvane {
namespace {

constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

ByteFile::ByteFile(const std::string& path) : path_(path) {
  fd_ = UniqueFd(OpenRegularFile(path));
  if (!fd_.valid()) throw SystemError(errno, path_);
  struct stat info;
  if (::fstat(fd_.get(), &info) != 0) throw SystemError(errno, path_);
  size_ = static_cast<uint64_t>(info.st_size);
  old_ = OldContent::Find(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
  if (old_) size_ = old_->size();
}

ByteFile ByteFile::StandardInput(const std::string& name) {
  UniqueFd fd(DuplicateStandardInput());
  if (!fd.valid()) throw SystemError(errno, name);
  ByteFile file(std::move(fd), name);
  file.regular_ = false;
  return file;
}

ByteFile ByteFile::Stream(const std::string& path) {
  UniqueFd fd(OpenForReading(path));
  if (!fd.valid()) throw SystemError(errno, path);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) throw SystemError(errno, path);
  ByteFile file(std::move(fd), path);
  file.regular_ = S_ISREG(info.st_mode);
  file.size_ = file.regular_ ? static_cast<uint64_t>(info.st_size) : 0;
  if (file.regular_) {
    file.old_ =
        OldContent::Find(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
    if (file.old_) file.size_ = file.old_->size();
  }
  return file;
}

// Reads one byte past the limit at most, so that a file too large is told without reading
// it all. A read that would wait waits in WaitFor, where a break ends it.
std::optional<std::vector<uint8_t>> ByteFile::ReadAll(uint64_t limit) {
  if (old_) {
    if (old_->size() > limit || !old_->bytes()) return std::nullopt;
    return old_->bytes();
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(std::min<uint64_t>(size_, limit) + 1));
  while (true) {
    const size_t room =
        static_cast<size_t>(std::min<uint64_t>(kPieceBytes, limit + 1 - bytes.size()));
    const size_t held = bytes.size();
    bytes.resize(held + room);
    int error = 0;
    const ssize_t got =
        ReadSome(fd_.get(), reinterpret_cast<char*>(bytes.data() + held), room, error);
    if (got < 0) {
      ThrowFailureOrBreak(error, SystemError(error, path_));
    }
    bytes.resize(held + static_cast<size_t>(got));
    if (bytes.size() > limit) return std::nullopt;
    if (got == 0) return bytes;
  }
}

// A read that would wait waits in WaitFor, where a break ends it.
std::span<const uint8_t> ByteFile::Next() {
  if (old_) {
    // A copy too large to keep reads as empty: what it held is not known.
    const std::span<const uint8_t> old =
        old_->bytes() ? *old_->bytes() : std::span<const uint8_t>();
    const size_t start = static_cast<size_t>(std::min<uint64_t>(old_position_, old.size()));
    const size_t size = std::min(kPieceBytes, old.size() - start);
    old_position_ = start + size;
    return old.subspan(start, size);
  }
  buffer_.resize(kPieceBytes);
  int error = 0;
  const ssize_t got =
      ReadSome(fd_.get(), reinterpret_cast<char*>(buffer_.data()), buffer_.size(), error);
  if (got < 0) {
    buffer_.clear();
    ThrowFailureOrBreak(error, SystemError(error, path_));
  }
  buffer_.resize(static_cast<size_t>(got));
  return buffer_;
}

void ByteFile::SeekTo(uint64_t offset) {
  old_position_ = offset;
  if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) throw SystemError(errno, path_);
}

void ByteFile::Close() {
  if (int error = fd_.Close(); error != 0) throw SystemError(error, path_);
}

}  // namespace kelvane
