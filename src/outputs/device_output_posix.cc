// Device outputs.
#include "outputs/device_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/stop.h"
#include "outputs/output_spec.h"
#include "system/wait.h"

namespace kelvane {
namespace {

// No translation of bytes, no line discipline; the line speed stays as it was set.
int MakeRaw(int fd, const termios& before) {
  termios settings = before;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0 ? 0 : errno;
}

}  // namespace

namespace {

// Whether `status` is that of the file on standard output.
bool IsStandardOutputStatus(const struct stat& status) {
  struct stat console;
  return ::fstat(1, &console) == 0 && status.st_dev == console.st_dev &&
         status.st_ino == console.st_ino;
}

}  // namespace

DevicePath LookAtDevicePath(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) throw OutputError("open", path, errno);
  if (S_ISDIR(status.st_mode)) throw OutputError("open", path, EISDIR);
  if (IsStandardOutputStatus(status)) return DevicePath::kStandardOutputFile;
  if (S_ISCHR(status.st_mode)) return DevicePath::kCharacterDevice;
  if (S_ISFIFO(status.st_mode)) return DevicePath::kNamedPipe;
  ThrowUnknownOutput(path);
}

bool IsStandardOutputFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && IsStandardOutputStatus(status);
}

struct DeviceOutput::TerminalSettings {
  termios before;
};

// Opened without waiting: a named pipe is waited for in OpenForWriting, a serial line does
// not wait for its carrier, and writes wait in WaitFor.
DeviceOutput::DeviceOutput(const std::string& path, bool with_input, int flags) : path_(path) {
  if (with_input) {
    // A device that has no input, or that the user may only write to, is still an output.
    fd_ = UniqueFd(OpenForWriting(path, O_RDWR | O_NOCTTY | flags));
    readable_ = fd_.valid();
    if (!fd_.valid() && errno == EINTR) CheckUserBreak();
  }
  if (!fd_.valid()) fd_ = UniqueFd(OpenForWriting(path, O_WRONLY | O_NOCTTY | flags));
  if (!fd_.valid()) {
    const int error = errno;
    ThrowFailureOrBreak(error, OutputError("open", path_, error));
  }
  if (termios before; ::isatty(fd_.get()) && tcgetattr(fd_.get(), &before) == 0) {
    terminal_ = std::make_unique<TerminalSettings>(TerminalSettings{before});
    if (int error = MakeRaw(fd_.get(), before); error != 0) {
      Close();
      throw OutputError("open", path_, error);
    }
  }
}

DeviceOutput::~DeviceOutput() { Close(); }

void DeviceOutput::Put(uint8_t byte) {
  const int error = WriteAll(fd_.get(), std::string_view(reinterpret_cast<char*>(&byte), 1));
  if (error == 0) return;
  Close();
  ThrowFailureOrBreak(error, OutputError("write", path_, error));
}

std::optional<uint8_t> DeviceOutput::Receive() {
  if (!readable_ || !fd_.valid()) return std::nullopt;
  uint8_t byte = 0;
  const ssize_t got = ::read(fd_.get(), &byte, 1);
  if (got == 1) return byte;
  if (got == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::nullopt;
  const int error = errno;
  Close();
  throw OutputError("read", path_, error);
}

void DeviceOutput::Finish() {
  if (int error = Close(); error != 0) throw OutputError("write", path_, error);
}

// Gives a terminal its settings back and closes; returns 0 or the errno of close().
int DeviceOutput::Close() {
  if (!fd_.valid()) return 0;
  if (terminal_) tcsetattr(fd_.get(), TCSANOW, &terminal_->before);
  return fd_.Close();
}

}  // namespace kelvane
