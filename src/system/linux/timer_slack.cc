// Linux lets a sleeper wake up to 50 us late by default, to group wake-ups; 1 ns asks for
// none of that.
#include "system/timer_slack.h"

#include <sys/prctl.h>

namespace kelvane {

void ReduceTimerSlack() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace kelvane
