// Error reasons on POSIX systems: every error the system reports has its errno value.
#include <cstring>

#include "common/stop.h"

namespace kelvane {

std::string ErrorReason(int error_number) { return std::strerror(error_number); }

}  // namespace kelvane
