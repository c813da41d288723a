// The .syx capture.
#include "outputs/syx_capture.h"

#include <cerrno>

#include "common/stop.h"
#include "system/wait.h"

namespace kelvane {
namespace {

constexpr size_t kHeldBytes = 64 * 1024;

}  // namespace

// A named pipe as the capture waits here for its reader.
SyxCapture::SyxCapture(const std::string& path, FileRole role) : path_(path), role_(role) {
  if (const int error = file_.Open(path, kSyxOldContentBytes); error != 0) {
    ThrowFailureOrBreak(error, OutputError("open", path_, error, role_));
  }
  held_.reserve(kHeldBytes);
}

SyxCapture::~SyxCapture() {
  // After a failed Finish there is nothing more to save; the file closes after this.
  if (file_.is_open()) WriteAll(file_.fd(), held_);
}

void SyxCapture::Put(uint8_t byte) {
  held_.push_back(static_cast<char>(byte));
  if (held_.size() >= kHeldBytes) Flush();
}

void SyxCapture::Flush() {
  int error = WriteAll(file_.fd(), held_);
  held_.clear();
  if (error != 0) {
    file_.Close();  // what reached it stays
    // A stop while the reader of a named pipe stalls: the capture ends where it is.
    ThrowFailureOrBreak(error, OutputError("write", path_, error, role_));
  }
}

void SyxCapture::Finish() {
  if (!file_.is_open()) return;
  Flush();
  if (int error = file_.Close(); error != 0) throw OutputError("write", path_, error, role_);
}

std::string SyxCapture::InPlaceNote() const {
  return file_.rename_error() == 0 ? "" : RenameFailedNote(path_, file_.rename_error(), role_);
}

}  // namespace kelvane
