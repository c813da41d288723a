// File descriptor helpers on POSIX systems: every wait is the one wait, WaitFor.
#include "system/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "system/wait.h"

namespace kelvane {
namespace {

constexpr int64_t kReaderPollNs = 10'000'000;

// Waits until `fd` is ready for `events`; false when a stop signal ends the wait.
bool AwaitReady(int fd, short events, StopRule rule) {
  if (rule == StopRule::kAnyStop && StopArrived()) return false;
  return WaitFor(fd, events, -1) != WaitResult::kStopped;
}

bool IsFifo(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Opens `path` for reading without waiting in open and keeps it only when `check` (given the
// fd and its file's mode) returns 0; else closes it and returns -1 with errno set to what
// `check` returned.
template <typename Check>
int OpenAndCheck(const std::string& path, Check check) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  const int error = ::fstat(fd, &info) != 0 ? errno : check(fd, info.st_mode);
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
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

// A file opened here is non-blocking: a write takes what fits and WaitFor waits for room. A
// standard stream is left as the shell set it up, since its open file is shared with other
// programs (the shell, a pipeline's other members): a write of a blocking one is made only
// once it can take more, and never of more than it is sure to take then, so that a stop can
// still end a wait for a stalled reader. A socket takes MSG_DONTWAIT on each send.
WritePace PaceOf(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat info;
  if (flags < 0 || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &info) != 0) return {};
  if (S_ISSOCK(info.st_mode)) return {.socket = true};
  if (S_ISFIFO(info.st_mode)) return {.piece = PIPE_BUF};
  // A terminal that can take more has room for 256 bytes at least (the kernel counts its
  // buffers in 256-byte units); 128 bytes are at most 256 with a CR before each LF.
  if (S_ISCHR(info.st_mode) && ::isatty(fd)) return {.piece = 128};
  return {};  // a regular file, a disk, /dev/null: nothing to wait for
}

int WriteAll(int fd, std::string_view data, StopRule rule) {
  return WritePaced(fd, PaceOf(fd), data, rule);
}

int WritePaced(int fd, const WritePace& pace, std::string_view data, StopRule rule) {
  while (!data.empty()) {
    if (pace.piece != 0 && !AwaitReady(fd, POLLOUT, rule)) return EINTR;
    const size_t size = pace.piece == 0 ? data.size() : std::min(pace.piece, data.size());
    const ssize_t written = pace.socket ? ::send(fd, data.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                        : ::write(fd, data.data(), size);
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
  // A blocking file (not opened here) is read only once there is something.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0 && !AwaitReady(fd, POLLIN, StopRule::kAnyStop)) {
    error = EINTR;
    return -1;
  }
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
  return OpenAndCheck(path, [](int, mode_t mode) {
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : ENXIO;
  });
}

int OpenForReading(const std::string& path) {
  return OpenAndCheck(path, [](int fd, mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    if (!S_ISREG(mode) && !S_ISFIFO(mode) && !S_ISCHR(mode)) return ENXIO;
    if (S_ISFIFO(mode) && ::fcntl(fd, F_SETFL, O_RDONLY) != 0) return errno;
    return 0;
  });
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

int DuplicateStandardInput() { return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0); }

int WriteAt(int fd, std::string_view data, uint64_t offset) {
  while (!data.empty()) {
    const ssize_t written = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    data.remove_prefix(static_cast<size_t>(written));
    offset += static_cast<uint64_t>(written);
  }
  return 0;
}

bool IsStreamFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace kelvane
