// The error report shared by every sink that writes to a file or device.
#include "platform/byte_sink.h"

#include <cstring>

#include "common/text.h"

namespace kelvane {

RunStop OutputError(const char* what, const std::string& path, int error_number) {
  return OutputError(what, path, std::strerror(error_number));
}

RunStop OutputError(const char* what, const std::string& path, const char* reason) {
  return OutputFailure(std::string("ERROR: cannot ") + what + " output \"" + Printable(path) +
                       "\": " + reason);
}

}  // namespace kelvane
