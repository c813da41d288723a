// Where the bytes written to a virtual interface's data register end up.
#pragma once

#include <cstdint>
#include <string>

#include "common/stop.h"

namespace kelvane {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes one byte sent to the synthesizer; a failure ends the run (RunStop).
  virtual void Put(uint8_t byte) = 0;
  // Writes out whatever is held back and completes the file; a failure ends the run.
  // Called at the end of every run that opened the output, also after an early stop.
  virtual void Finish() = 0;
};

// The stop for a sink that failed: "ERROR: cannot WHAT output "PATH": reason", exit status 1.
RunStop OutputError(const char* what, const std::string& path, int error_number);
// Same, with a reason of the program's own.
RunStop OutputError(const char* what, const std::string& path, const char* reason);

}  // namespace kelvane
