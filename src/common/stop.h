// The one way a run ends early: thrown where the failure is found, caught where the exit
// status is decided.
#pragma once

#include <exception>
#include <string>

namespace kelvane {

class RunStop : public std::exception {
 public:
  // `report` is written to standard error (with a line break) when not empty.
  RunStop(int status, std::string report) : status_(status), report_(std::move(report)) {}

  int status() const { return status_; }
  const std::string& report() const { return report_; }
  const char* what() const noexcept override { return report_.c_str(); }
  // The output could not be opened, reached or written: the report is followed by the way
  // to another output.
  bool output_failed() const { return output_failed_; }

 private:
  friend RunStop OutputFailure(std::string report);

  int status_;
  std::string report_;
  bool output_failed_ = false;
};

// Exit statuses the program uses besides the system's own error numbers.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInterfaceFailure = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitAfterWarnings = 3;  // a normal end, but something given was not sent
inline constexpr int kExitUserBreak = 255;

// A stop with status 1 because the output failed (see RunStop::output_failed).
RunStop OutputFailure(std::string report);

// A run-time error report: "Runtime error NNN at PLACE: REASON." with the number as status.
RunStop RuntimeError(int number, const std::string& place, const std::string& reason);

// Same, for a failed system call: the number and reason come from `error_number` (errno,
// or a system-only error, whose number is EIO's).
RunStop SystemError(int error_number, const std::string& place);

// An error of the system that no errno value stands for (a Windows error code such as a
// link that loops), carried where an errno value goes: kSystemOnlyError plus its code, so
// that its report keeps the system's own words instead of falling to "Input/output error".
inline constexpr int kSystemOnlyError = 0x10000;

// The reason a report gives for `error_number`: strerror's text, or for a system-only error
// the system's own (defined with the system's files).
std::string ErrorReason(int error_number);

}  // namespace kelvane
