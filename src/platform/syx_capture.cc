// The .syx capture.
#include "platform/syx_capture.h"

#include <fcntl.h>

#include <cerrno>

#include "common/stop.h"

namespace kelvane {
namespace {

constexpr size_t kHeldBytes = 64 * 1024;

}  // namespace

SyxCapture::SyxCapture(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
  if (!fd_.valid()) throw OutputError("open", path_, errno);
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
    throw OutputError("write", path_, error);
  }
}

void SyxCapture::Finish() {
  if (!fd_.valid()) return;
  Flush();
  if (int error = fd_.Close(); error != 0) throw OutputError("write", path_, error);
}

}  // namespace kelvane
