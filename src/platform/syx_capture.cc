// The .syx capture.
#include "platform/syx_capture.h"

#include <fcntl.h>

#include <cerrno>

#include "common/stop.h"
#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

constexpr size_t kHeldBytes = 64 * 1024;

}  // namespace

// A named pipe as the capture waits here for its reader.
SyxCapture::SyxCapture(const std::string& path)
    : path_(path), fd_(OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC)) {
  if (!fd_.valid()) {
    const int error = errno;
    ThrowFailureOrBreak(error, OutputError("open", path_, error));
  }
  held_.reserve(kHeldBytes);
}

SyxCapture::~SyxCapture() {
  // After a failed Finish there is nothing more to save.
  if (fd_.valid()) WriteAll(fd_.get(), held_);
}

void SyxCapture::Put(uint8_t byte) {
  held_.push_back(static_cast<char>(byte));
  if (held_.size() >= kHeldBytes) Flush();
}

void SyxCapture::Flush() {
  int error = WriteAll(fd_.get(), held_);
  held_.clear();
  if (error != 0) {
    fd_.Close();
    // A stop while the reader of a named pipe stalls: the capture ends where it is.
    ThrowFailureOrBreak(error, OutputError("write", path_, error));
  }
}

void SyxCapture::Finish() {
  if (!fd_.valid()) return;
  Flush();
  if (int error = fd_.Close(); error != 0) throw OutputError("write", path_, error);
}

}  // namespace kelvane
