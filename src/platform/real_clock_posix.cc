// Pauses against CLOCK_MONOTONIC with absolute deadlines. Even with the least timer slack a
// sleeper wakes some tens of microseconds late, so the sleep ends a margin before the
// deadline, learnt from the last wake-ups, and the rest is spent polling the clock, which
// overshoots by well under a microsecond (bench/pacing.sh measures both).
#include "platform/real_clock.h"

#include <algorithm>
#include <cstddef>

#include "platform/timer_slack.h"
#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

constexpr int64_t kNsPerMs = 1'000'000;

bool WaitForDeadline(int64_t deadline_ns) {
  return WaitFor(-1, 0, deadline_ns) != WaitResult::kStopped;
}

}  // namespace

void WakeMargin::Record(int64_t late_ns) {
  late_ns_[recorded_++ % late_ns_.size()] = std::max<int64_t>(late_ns, 0);
  const size_t count = std::min(recorded_, late_ns_.size());
  std::array<int64_t, 16> sorted = late_ns_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count));
  // All but the latest one, with a quarter to spare: a single stray wake-up does not
  // double the polling of every pause after it.
  const int64_t covered = sorted[count >= 4 ? count - 2 : count - 1];
  margin_ns_ = std::clamp(covered + covered / 4 + 5'000, kMinNs, kMaxNs);
}

RealClock::RealClock() : RealClock(TimeSource{MonotonicNs, WaitForDeadline}) { ReduceTimerSlack(); }

RealClock::RealClock(TimeSource source) : source_(source), start_ns_(source.now_ns()) {}

void RealClock::MarkHandOver() { hand_over_ns_ = source_.now_ns(); }

void RealClock::CheckBreak() { CheckUserBreak(); }

void RealClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  const int64_t from_ns = hand_over_ns_ >= 0 ? hand_over_ns_ : source_.now_ns();
  hand_over_ns_ = -1;
  const int64_t deadline_ns = from_ns + static_cast<int64_t>(ms) * kNsPerMs;
  // With input to read at the interface, the pause is slept in short steps.
  if (HasIdlePoll()) {
    for (int64_t now_ns = source_.now_ns(); now_ns + kIdlePollNs < deadline_ns;
         now_ns = source_.now_ns()) {
      IdlePoll();
      if (!source_.wait_until(now_ns + kIdlePollNs)) CheckUserBreak();
    }
    IdlePoll();
  }
  WaitUntil(deadline_ns);
}

void RealClock::WaitUntil(int64_t deadline_ns) {
  const int64_t wake_ns = deadline_ns - margin_.ns();
  if (source_.now_ns() < wake_ns) {
    if (!source_.wait_until(wake_ns)) CheckUserBreak();
    margin_.Record(source_.now_ns() - wake_ns);
  }
  while (source_.now_ns() < deadline_ns) {
  }
}

uint64_t RealClock::NowMs() const {
  return static_cast<uint64_t>((source_.now_ns() - start_ns_) / kNsPerMs);
}

}  // namespace kelvane
