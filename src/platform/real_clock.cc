// Pauses against CLOCK_MONOTONIC with absolute deadlines, so an interrupted sleep resumes
// towards the same end instead of starting over. Even with the least timer slack a sleeper
// wakes some 30 to 100 us late, so the sleep ends that much before the deadline and the rest
// is spent polling the clock, which overshoots by well under a microsecond. The poll costs
// about 1% of a processor at one pause every 10 ms (bench/pacing.sh).
#include "platform/real_clock.h"

#include <time.h>

#include <cerrno>

#include "platform/timer_slack.h"
#include "platform/user_break.h"

namespace kelvane {
namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;
// The stretch before a deadline that is polled rather than slept (nanoseconds).
constexpr int64_t kPollNs = 100'000;

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNsPerSecond + now.tv_nsec;
}

void SleepUntil(int64_t deadline_ns) {
  timespec deadline{static_cast<time_t>(deadline_ns / kNsPerSecond),
                    static_cast<long>(deadline_ns % kNsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    CheckUserBreak();
  }
}

}  // namespace

RealClock::RealClock() : start_ns_(MonotonicNs()) { ReduceTimerSlack(); }

void RealClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  const int64_t deadline_ns = MonotonicNs() + static_cast<int64_t>(ms) * kNsPerMs;
  if (static_cast<int64_t>(ms) * kNsPerMs > kPollNs) SleepUntil(deadline_ns - kPollNs);
  while (MonotonicNs() < deadline_ns) CheckUserBreak();
}

uint64_t RealClock::NowMs() const {
  return static_cast<uint64_t>((MonotonicNs() - start_ns_) / kNsPerMs);
}

}  // namespace kelvane
