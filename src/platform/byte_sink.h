// Where the bytes written to a virtual interface's data register end up.
#pragma once

#include <cstdint>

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

}  // namespace kelvane
