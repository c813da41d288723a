// Binary file reading.
#include "platform/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/stop.h"

namespace kelvane {
namespace {

constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

ByteFile::ByteFile(const std::string& path) : path_(path) {
  // Without waiting: a FIFO put in the file's place since its lookup would wait for a writer.
  fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd_.valid()) throw SystemError(errno, path_);
  struct stat info;
  if (::fstat(fd_.get(), &info) != 0) throw SystemError(errno, path_);
  if (!S_ISREG(info.st_mode)) throw SystemError(S_ISDIR(info.st_mode) ? EISDIR : ENXIO, path_);
  if (::fcntl(fd_.get(), F_SETFL, 0) != 0) throw SystemError(errno, path_);  // blocking again
  size_ = static_cast<uint64_t>(info.st_size);
}

std::span<const uint8_t> ByteFile::Next() {
  buffer_.resize(kPieceBytes);
  while (true) {
    const ssize_t got = ::read(fd_.get(), buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SystemError(errno, path_);
    buffer_.resize(static_cast<size_t>(got));
    return buffer_;
  }
}

void ByteFile::Rewind() {
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) throw SystemError(errno, path_);
}

void ByteFile::Close() {
  if (int error = fd_.Close(); error != 0) throw SystemError(error, path_);
}

}  // namespace kelvane
