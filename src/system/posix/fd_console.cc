// The real console.
#include "system/fd_console.h"

#include <cerrno>

#include "common/stop.h"
#include "system/fd_io.h"
#include "system/wait.h"

namespace kelvane {
namespace {

// The standard streams stay the files they are for the whole run, so how each is written is
// looked at once.
const WritePace& PaceOfStream(int fd) {
  static const WritePace out = PaceOf(1);
  static const WritePace err = PaceOf(2);
  return fd == 1 ? out : err;
}

void WriteOrStop(int fd, std::string_view text, const char* place, StopRule rule) {
  // A stop signal ends a write that waits (a terminal on hold, a pipe nobody reads).
  const int error = WritePaced(fd, PaceOfStream(fd), text, rule);
  BreakIfInterrupted(error);
  if (error != 0) {
    // The report may not reach anybody; the exit status still tells.
    RunStop stop = SystemError(error, place);
    WritePaced(2, PaceOfStream(2), stop.report() + "\n", StopRule::kOnlyDuringWait);
    throw RunStop(stop.status(), "");
  }
}

}  // namespace

void FdConsole::Out(std::string_view text) {
  WriteOrStop(1, text, "standard output", StopRule::kAnyStop);
}

// Error reports are written also after a break; only one that arrives while the report
// waits cuts it short.
void FdConsole::Err(std::string_view text) {
  WriteOrStop(2, text, "standard error", StopRule::kOnlyDuringWait);
}

}  // namespace kelvane
