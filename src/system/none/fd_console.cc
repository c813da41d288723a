// The console through the C library's streams, where the system's own is not written yet.
#include "system/fd_console.h"

#include <cerrno>
#include <cstdio>

#include "common/stop.h"

namespace kelvane {
namespace {

void WriteOrStop(std::FILE* stream, std::string_view text, const char* place) {
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) {
    return;
  }
  throw RunStop(SystemError(errno != 0 ? errno : EIO, place).status(), "");
}

}  // namespace

void FdConsole::Out(std::string_view text) { WriteOrStop(stdout, text, "standard output"); }
void FdConsole::Err(std::string_view text) { WriteOrStop(stderr, text, "standard error"); }

}  // namespace kelvane
