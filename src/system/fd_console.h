// The real console: file descriptors 1 and 2.
#pragma once

#include <string_view>

#include "common/console.h"

namespace kelvane {

// Writes straight to file descriptors 1 and 2.
class FdConsole : public Console {
 public:
  void Out(std::string_view text) override;
  void Err(std::string_view text) override;
};

}  // namespace kelvane
