// POSIX file descriptor helpers.
#include "platform/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace kelvane {

int WriteAll(int fd, std::string_view data) { return WriteAll(fd, data, nullptr); }

int WriteAll(int fd, std::string_view data, void (*on_interrupt)()) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno != EINTR) return errno;
      if (on_interrupt != nullptr) on_interrupt();
      continue;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() { Close(); }

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return result;
}

}  // namespace kelvane
