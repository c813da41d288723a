// Systems without a timer slack setting wake sleepers as they do.
#include "system/timer_slack.h"

namespace kelvane {

void ReduceTimerSlack() {}

}  // namespace kelvane
