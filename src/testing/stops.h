// The stop a piece of a run ends with, for tests of a failure's status and report.
#pragma once

#include <functional>

#include "common/stop.h"

namespace kelvane::testing {

// The stop that ends `body`; a body that returns gives status -1 and the report "(no stop)".
inline RunStop StopOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const RunStop& stop) {
    return stop;
  }
  return RunStop(-1, "(no stop)");
}

}  // namespace kelvane::testing
