// Device outputs.
#include "platform/device_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/stop.h"
#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

// No translation of bytes, no line discipline; the line speed stays as it was set.
int MakeRaw(int fd, const termios& before) {
  termios settings = before;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0 ? 0 : errno;
}

}  // namespace

// Opened without waiting: a named pipe is waited for in OpenForWriting, a serial line does
// not wait for its carrier, and writes wait in WaitFor.
DeviceOutput::DeviceOutput(const std::string& path)
    : path_(path), fd_(OpenForWriting(path, O_WRONLY | O_NOCTTY)) {
  if (!fd_.valid()) {
    const int error = errno;
    ThrowFailureOrBreak(error, OutputError("open", path_, error));
  }
  if (termios before; ::isatty(fd_.get()) && tcgetattr(fd_.get(), &before) == 0) {
    terminal_settings_ = before;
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

void DeviceOutput::Finish() {
  if (int error = Close(); error != 0) throw OutputError("write", path_, error);
}

// Gives a terminal its settings back and closes; returns 0 or the errno of close().
int DeviceOutput::Close() {
  if (!fd_.valid()) return 0;
  if (terminal_settings_) tcsetattr(fd_.get(), TCSANOW, &*terminal_settings_);
  return fd_.Close();
}

}  // namespace kelvane
