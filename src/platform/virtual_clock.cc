// The virtual clock: pauses cost no real time.
#include "platform/virtual_clock.h"

#include "common/clock.h"
#include "platform/wait_and_clock.h"

namespace kelvane {

void VirtualClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  IdlePoll();
  now_ms_ += ms;
}

void VirtualClock::CheckBreak() { CheckUserBreak(); }

}  // namespace kelvane
