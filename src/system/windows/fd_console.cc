// The console on Windows: a console window gets the text through WriteConsoleW (UTF-8
// inside, UTF-16 for Windows); a pipe or file gets the bytes as they are.
#include "system/fd_console.h"

#include <windows.h>

#include <cerrno>

#include "common/stop.h"
#include "system/fd_io.h"
#include "system/wait.h"
#include "system/windows/windows_text.h"

namespace kelvane {
namespace {

// Returns 0, or the errno of a failed write.
int WriteText(DWORD which, int fd, std::string_view text, StopRule rule) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return WriteAll(fd, text, rule);
  }
  if (rule == StopRule::kAnyStop && StopArrived()) return EINTR;
  const std::wstring wide = Widen(text);
  DWORD written = 0;
  for (size_t done = 0; done < wide.size(); done += written) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 16 * 1024));
    if (!WriteConsoleW(handle, wide.data() + done, piece, &written, nullptr) || written == 0) {
      return ErrnoFromWindowsError(GetLastError());
    }
  }
  return 0;
}

void WriteOrStop(DWORD which, int fd, std::string_view text, const char* place, StopRule rule) {
  const int error = WriteText(which, fd, text, rule);
  if (error == EINTR) CheckUserBreak();
  if (error != 0) {
    // The report may not reach anybody; the exit status still tells.
    RunStop stop = SystemError(error, place);
    WriteText(STD_ERROR_HANDLE, 2, stop.report() + "\n", StopRule::kOnlyDuringWait);
    throw RunStop(stop.status(), "");
  }
}

}  // namespace

void FdConsole::Out(std::string_view text) {
  WriteOrStop(STD_OUTPUT_HANDLE, 1, text, "standard output", StopRule::kAnyStop);
}

// Error reports are written also after a break.
void FdConsole::Err(std::string_view text) {
  WriteOrStop(STD_ERROR_HANDLE, 2, text, "standard error", StopRule::kOnlyDuringWait);
}

}  // namespace kelvane
