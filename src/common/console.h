// The console: standard output for the run's text, standard error for errors.
#pragma once

#include <string>
#include <string_view>

namespace kelvane {

class Console {
 public:
  virtual ~Console() = default;
  // Both write at once (no buffering in the program); a failed write ends the run.
  virtual void Out(std::string_view text) = 0;
  virtual void Err(std::string_view text) = 0;
};

}  // namespace kelvane
