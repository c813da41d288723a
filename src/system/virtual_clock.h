// Time that only moves when asked, for captures and tests.
#pragma once

#include <cstdint>

#include "common/clock.h"

namespace kelvane {

// Time that only moves when asked: a capture's clock, and the tests' clock. A pause is its
// length exactly, so a hand-over needs no mark. Time is kept in microseconds.
class VirtualClock : public Clock {
 public:
  void DelayMs(uint32_t ms) override;
  // Whole milliseconds go through DelayMs, which the clocks that watch a run override.
  void DelayUs(uint32_t us) override;
  void CheckBreak() override;
  uint64_t NowMs() const override { return now_us_ / 1000; }
  uint64_t NowUs() const { return now_us_; }

 private:
  uint64_t now_us_ = 0;
};

}  // namespace kelvane
