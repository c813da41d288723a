// The virtual clock: pauses cost no real time.
#include "system/virtual_clock.h"

#include "common/clock.h"
#include "system/wait.h"

namespace kelvane {

void VirtualClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  IdlePoll();
  now_us_ += uint64_t{ms} * 1000;
}

void VirtualClock::DelayUs(uint32_t us) {
  if (us % 1000 == 0) return DelayMs(us / 1000);
  CheckUserBreak();
  IdlePoll();
  now_us_ += us;
}

void VirtualClock::CheckBreak() { CheckUserBreak(); }

}  // namespace kelvane
