// Real time, for the I/O ports and device outputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/clock.h"

namespace kelvane {

// How early a sleep before a deadline ends: late enough to cost little polling, early
// enough that nearly every wake-up comes before the deadline. It follows the lateness of
// the last wake-ups (nanoseconds).
class WakeMargin {
 public:
  static constexpr int64_t kStartNs = 100'000;
  static constexpr int64_t kMinNs = 20'000;
  static constexpr int64_t kMaxNs = 1'000'000;

  int64_t ns() const { return margin_ns_; }
  // A wake-up `late_ns` after the time it was asked for.
  void Record(int64_t late_ns);

 private:
  std::array<int64_t, 16> late_ns_{};
  size_t recorded_ = 0;
  int64_t margin_ns_ = kStartNs;
};

// Where a real clock's time comes from: the monotonic clock and the one wait, or a test's
// stand-in that shows the deadlines the clock keeps.
struct TimeSource {
  int64_t (*now_ns)();
  // Returns once `deadline_ns` has come, or false at once when a stop signal arrives.
  bool (*wait_until)(int64_t deadline_ns);
};

class RealClock : public Clock {
 public:
  // The longest step of a pause while input is polled at the interface (nanoseconds): at
  // 31,250 baud a byte takes 320 us.
  static constexpr int64_t kIdlePollNs = 250'000;

  // The system's time, with the least timer slack.
  RealClock();
  explicit RealClock(TimeSource source);
  void DelayMs(uint32_t ms) override;
  uint64_t NowMs() const override;
  void MarkHandOver() override;
  void CheckBreak() override;

  // Returns once CLOCK_MONOTONIC has reached `deadline_ns`; a stop signal ends the wait.
  void WaitUntil(int64_t deadline_ns);

 private:
  TimeSource source_;
  int64_t start_ns_;
  int64_t hand_over_ns_ = -1;  // the mark for the next pause; -1: none
  WakeMargin margin_;
};

}  // namespace kelvane
