// Real time, for the I/O ports and device outputs.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace kelvane {

class RealClock : public Clock {
 public:
  RealClock();
  void DelayMs(uint32_t ms) override;
  uint64_t NowMs() const override;

 private:
  int64_t start_ns_;
};

}  // namespace kelvane
