// The program entry.
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "system/command_line.h"
#include "system/fd_console.h"
#include "system/fd_io.h"
#include "system/wait.h"

namespace {

std::optional<std::string> Variable(const char* name) { return kelvane::EnvironmentVariable(name); }

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard stream would be taken by the output.
  kelvane::FillStandardStreams();
  kelvane::InstallBreakHandlers();
  // Declared outside the try block so that it is still alive in the handler, which needs it for
  // the out-of-memory report.
  kelvane::FdConsole console;
  try {
    // Copying arguments and variables allocates as well, so it happens inside the try block with
    // the run itself.
    std::vector<std::string> arguments = kelvane::ProgramArguments(argc, argv);
    // Designated initializers must follow the order in which Environment declares its fields, so a
    // new variable goes at the same place in both.
    kelvane::Environment environment{.mpu = Variable("MPU"),
                                     .blaster = Variable("BLASTER"),
                                     .output = Variable("KELVANE_OUTPUT"),
                                     .byte_pause = Variable("KELVANE_BYTE_PAUSE"),
                                     .message_pause = Variable("KELVANE_MESSAGE_PAUSE"),
                                     .chunk = Variable("KELVANE_CHUNK"),
                                     .chunk_pause = Variable("KELVANE_CHUNK_PAUSE"),
                                     .real_time = Variable("KELVANE_REALTIME"),
                                     .device = Variable("KELVANE_DEVICE"),
                                     .wait = Variable("KELVANE_WAIT"),
                                     .checksums = Variable("KELVANE_CHECKSUMS"),
                                     .whole_mid = Variable("KELVANE_WHOLE_MID")};
    // OpenOutput is passed as a function and not called here; what RunKelvane returns becomes the
    // exit status of the process.
    return kelvane::RunKelvane(arguments, environment, console, kelvane::OpenOutput);
  } catch (const std::bad_alloc&) {
    return kelvane::ReportOutOfMemory(console);
  }
}
