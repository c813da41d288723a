// Building the run-time error reports.
#include "common/stop.h"

#include <cerrno>
#include <cstdio>

#include "common/text.h"

namespace kelvane {

// Builds the stops and returns them unthrown; SystemError goes through RuntimeError, and only
// OutputFailure marks the output as failed.
RunStop OutputFailure(std::string report) {
  RunStop stop(kExitInterfaceFailure, std::move(report));
  stop.output_failed_ = true;
  return stop;
}

// Number 5 reads "005" in the report, while the status stays 5.
RunStop RuntimeError(int number, const std::string& place, const std::string& reason) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return RunStop(number, "Runtime error " + std::string(digits) + " at " + Printable(place) + ": " +
                             reason + ".");
}

// The reason needs the unreduced `error_number`: looked up from `number`, a system-only error
// would read as plain EIO.
RunStop SystemError(int error_number, const std::string& place) {
  const int number = error_number >= kSystemOnlyError ? EIO : error_number;
  return RuntimeError(number, place, ErrorReason(error_number));
}

}  // namespace kelvane
