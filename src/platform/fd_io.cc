// POSIX file descriptor helpers.
#include "platform/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

constexpr int64_t kReaderPollNs = 10'000'000;

// Makes `fd` non-blocking while it lives, and puts its flags back after. The standard streams
// share their open file with other programs (the shell's terminal), so they are changed only
// around each call.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    changed_ = flags_ >= 0 && (flags_ & O_NONBLOCK) == 0 &&
               ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == 0;
  }
  ~NonBlocking() {
    if (changed_) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
  bool changed_ = false;
};

// Waits until `fd` is ready for `events`; false when a stop signal ends the wait.
bool AwaitReady(int fd, short events, StopRule rule) {
  if (rule == StopRule::kAnyStop && StopArrived()) return false;
  return WaitFor(fd, events, -1) != WaitResult::kStopped;
}

bool IsFifo(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

void FillStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one, as every number below it is open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

int WriteAll(int fd, std::string_view data, StopRule rule) {
  NonBlocking non_blocking(fd);
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written >= 0) {
      data.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (!AwaitReady(fd, POLLOUT, rule)) return EINTR;
  }
  return 0;
}

ssize_t ReadSome(int fd, char* buffer, size_t size, int& error) {
  NonBlocking non_blocking(fd);
  while (true) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    error = errno;
    if (error != EAGAIN && error != EWOULDBLOCK) return -1;
    if (!AwaitReady(fd, POLLIN, StopRule::kAnyStop)) {
      error = EINTR;
      return -1;
    }
  }
}

int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

int OpenForWriting(const std::string& path, int flags, mode_t mode) {
  while (true) {
    if (StopArrived()) {
      errno = EINTR;
      return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd >= 0 || errno != ENXIO || !IsFifo(path)) return fd;
    // A named pipe opened without waiting has no reader yet: look again shortly.
    if (WaitFor(-1, 0, MonotonicNs() + kReaderPollNs) == WaitResult::kStopped) {
      errno = EINTR;
      return -1;
    }
  }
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
