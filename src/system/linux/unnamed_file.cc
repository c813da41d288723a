// Linux makes a file without a name (O_TMPFILE) on most local file systems; it is named by a
// hard link made through /proc/self/fd, which needs no privilege (a link made from the
// descriptor itself, AT_EMPTY_PATH, does).
#include "system/unnamed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvane {
namespace {

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int OpenUnnamedFile(const std::string& folder, unsigned mode) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_NONBLOCK | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  // Without /proc (a chroot, a container that mounts none) the file could not be named.
  struct stat made;
  struct stat seen;
  if (::fstat(fd, &made) != 0 || ::stat(ProcPath(fd).c_str(), &seen) != 0 ||
      made.st_dev != seen.st_dev || made.st_ino != seen.st_ino) {
    ::close(fd);
    errno = ENOTSUP;
    return -1;
  }
  return fd;
}

int NameUnnamedFile(int fd, const std::string& path) {
  if (::linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  return errno;
}

}  // namespace kelvane
