// Time that only moves when asked, for captures and tests.
#pragma once

#include <cstdint>

#include "common/clock.h"

namespace kelvane {

// Time that only moves when asked: a capture's clock, and the tests' clock. A pause is its
// length exactly, so a hand-over needs no mark.
class VirtualClock : public Clock {
 public:
  void DelayMs(uint32_t ms) override;
  void CheckBreak() override;
  uint64_t NowMs() const override { return now_ms_; }

 private:
  uint64_t now_ms_ = 0;
};

}  // namespace kelvane
