// One line of the list of outputs (--list), as each output kind's lister gives it.
#pragma once

#include <string>

namespace kelvane {

struct ListedOutput {
  std::string name;         // as KELVANE_OUTPUT takes it; empty for a line of its own
  std::string description;  // or that line's text
};

}  // namespace kelvane
