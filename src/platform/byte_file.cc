// Binary file reading.
#include "platform/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/stop.h"
#include "platform/user_break.h"

namespace kelvane {
namespace {

// Reads a file or standard input through one reused buffer, turning failed system calls into stops
// that carry the path or the given name.
constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

ByteFile::ByteFile(const std::string& path) : path_(path) {
  fd_ = UniqueFd(OpenRegularFile(path));
  if (!fd_.valid()) throw SystemError(errno, path_);
  struct stat info;
  if (::fstat(fd_.get(), &info) != 0) throw SystemError(errno, path_);
  size_ = static_cast<uint64_t>(info.st_size);
}

ByteFile ByteFile::StandardInput(const std::string& name) {
  // A duplicate, so closing this object leaves descriptor 0 open. The size stays 0 on this route,
  // as nothing measures it.
  UniqueFd fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (!fd.valid()) throw SystemError(errno, name);
  return ByteFile(std::move(fd), name);
}

// A read that would wait waits in WaitFor, where a break ends it.
std::span<const uint8_t> ByteFile::Next() {
  // Grown to a full piece for the read, then cut to what arrived. The returned span points into
  // this buffer, so the next call overwrites it.
  buffer_.resize(kPieceBytes);
  int error = 0;
  const ssize_t got =
      ReadSome(fd_.get(), reinterpret_cast<char*>(buffer_.data()), buffer_.size(), error);
  if (got < 0) {
    buffer_.clear();
    // ReadSome retries interrupted reads itself, so EINTR here means a stop signal ended the wait.
    if (error == EINTR) CheckUserBreak();
    throw SystemError(error, path_);
  }
  buffer_.resize(static_cast<size_t>(got));
  return buffer_;
}

void ByteFile::Rewind() {
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) throw SystemError(errno, path_);
}

void ByteFile::SeekTo(uint64_t offset) {
  if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) throw SystemError(errno, path_);
}

void ByteFile::Close() {
  if (int error = fd_.Close(); error != 0) throw SystemError(error, path_);
}

}  // namespace kelvane
