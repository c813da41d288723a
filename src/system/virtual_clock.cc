// The virtual clock: pauses cost no real time.
#include "system/virtual_clock.h"

#include "common/clock.h"
#include "system/wait.h"

namespace kelvane {

void VirtualClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  IdlePoll();
  now_ms_ += ms;
}

void VirtualClock::CheckBreak() { CheckUserBreak(); }

}  // namespace kelvane
