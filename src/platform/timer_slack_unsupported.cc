// Systems without a timer slack setting wake sleepers as they do.
#include "platform/timer_slack.h"

namespace kelvane {

void ReduceTimerSlack() {}

}  // namespace kelvane
