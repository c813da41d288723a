// Real time on Windows: QueryPerformanceCounter for the clock, the one wait's waitable timer
// for the bulk of a pause, and the counter again for its last stretch.
#include "common/stop.h"
#include "platform/real_clock.h"
#include "platform/timer_slack.h"
#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

constexpr int64_t kNsPerMs = 1'000'000;
// How early the timer's sleep ends before a deadline (nanoseconds): a timer of the 1 ms
// period wakes up to a period late, a high-resolution one far less; the rest is counted on
// the performance counter, so no pause ends early.
constexpr int64_t kTimerMarginNs = 1'000'000;

}  // namespace

RealClock::RealClock() : start_ns_(MonotonicNs()) { ReduceTimerSlack(); }

void RealClock::MarkHandOver() { hand_over_ns_ = MonotonicNs(); }

void RealClock::CheckBreak() { CheckUserBreak(); }

void RealClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  const int64_t from_ns = hand_over_ns_ >= 0 ? hand_over_ns_ : MonotonicNs();
  hand_over_ns_ = -1;
  WaitUntil(from_ns + static_cast<int64_t>(ms) * kNsPerMs);
}

void RealClock::WaitUntil(int64_t deadline_ns) {
  const int64_t wake_ns = deadline_ns - kTimerMarginNs;
  if (MonotonicNs() < wake_ns && WaitFor(-1, 0, wake_ns) == WaitResult::kStopped) {
    CheckUserBreak();
  }
  while (MonotonicNs() < deadline_ns) {
  }
}

uint64_t RealClock::NowMs() const {
  return static_cast<uint64_t>((MonotonicNs() - start_ns_) / kNsPerMs);
}

}  // namespace kelvane
