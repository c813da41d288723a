// The real console.
#include "platform/console.h"

#include "common/stop.h"
#include "platform/fd_io.h"
#include "platform/user_break.h"

namespace kelvane {
namespace {

void WriteOrStop(int fd, std::string_view text, const char* place) {
  // A user break ends a write that waits for a slow or stopped reader.
  if (int error = WriteAll(fd, text, CheckUserBreak); error != 0) {
    // The report may not reach anybody; the exit status still tells.
    RunStop stop = SystemError(error, place);
    WriteAll(2, stop.report() + "\n");
    throw RunStop(stop.status(), "");
  }
}

}  // namespace

void FdConsole::Out(std::string_view text) { WriteOrStop(1, text, "standard output"); }
void FdConsole::Err(std::string_view text) { WriteOrStop(2, text, "standard error"); }

}  // namespace kelvane
