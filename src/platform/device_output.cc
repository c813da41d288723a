// Device outputs.
#include "platform/device_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/stop.h"
#include "platform/user_break.h"

namespace kelvane {
namespace {

// Opens `path` for writing; a named pipe waits here for its reader, and a user break ends
// the wait.
int OpenForWriting(const std::string& path) {
  for (;;) {
    CheckUserBreak();
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// No translation of bytes, no line discipline; the line speed stays as it was set.
int MakeRaw(int fd) {
  termios settings;
  if (tcgetattr(fd, &settings) != 0) return errno;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0 ? 0 : errno;
}

}  // namespace

bool IsDeviceFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 &&
         (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode));
}

DeviceOutput::DeviceOutput(const std::string& path) : path_(path), fd_(OpenForWriting(path)) {
  if (!fd_.valid()) throw OutputError("open", path_, errno);
  if (::isatty(fd_.get())) {
    if (int error = MakeRaw(fd_.get()); error != 0) throw OutputError("open", path_, error);
  }
}

void DeviceOutput::Put(uint8_t byte) {
  for (;;) {
    ssize_t written = ::write(fd_.get(), &byte, 1);
    if (written == 1) return;
    if (written < 0 && errno == EINTR) {
      CheckUserBreak();
      continue;
    }
    const int error = written < 0 ? errno : EIO;
    fd_.Close();
    throw OutputError("write", path_, error);
  }
}

void DeviceOutput::Finish() {
  if (int error = fd_.Close(); error != 0) throw OutputError("write", path_, error);
}

}  // namespace kelvane
