// The error report shared by every sink that writes to a file or device.
#include "platform/byte_sink.h"

#include <cstring>

namespace kelvane {

RunStop OutputError(const char* what, const std::string& path, int error_number) {
  return RunStop(kExitInterfaceFailure, std::string("ERROR: cannot ") + what + " output \"" +
                                            path + "\": " + std::strerror(error_number));
}

}  // namespace kelvane
