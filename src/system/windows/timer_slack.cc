// Windows' timers wake on the system tick (15.6 ms unless asked): ask for 1 ms for the run.
// The period ends with the process.
#include "system/timer_slack.h"

#include <windows.h>

namespace kelvane {

void ReduceTimerSlack() {
  static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

}  // namespace kelvane
