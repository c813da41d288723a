// Time as the sender sees it: real pauses on hardware and devices, a virtual clock for
// captures and tests.
#pragma once

#include <cstdint>

namespace kelvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Waits at least `ms` milliseconds (or moves virtual time on by exactly that).
  // Ends the run with a user break when one arrives, also in the middle of the wait.
  virtual void DelayMs(uint32_t ms) = 0;
  // Milliseconds since the clock was made.
  virtual uint64_t NowMs() const = 0;
};

// Time that only moves when asked: a capture's clock, and the tests' clock.
class VirtualClock : public Clock {
 public:
  void DelayMs(uint32_t ms) override;
  uint64_t NowMs() const override { return now_ms_; }

 private:
  uint64_t now_ms_ = 0;
};

}  // namespace kelvane
