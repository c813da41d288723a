// The virtual clock: pauses cost no real time.
#include "platform/virtual_clock.h"

#include "common/clock.h"
#include "platform/user_break.h"

namespace kelvane {

void VirtualClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  IdlePoll();
  now_ms_ += ms;
}

}  // namespace kelvane
