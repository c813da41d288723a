// Pauses against CLOCK_MONOTONIC with absolute deadlines, so an interrupted sleep resumes
// towards the same end instead of starting over.
#include "platform/real_clock.h"

#include <time.h>

#include <cerrno>

#include "platform/user_break.h"

namespace kelvane {
namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNsPerSecond + now.tv_nsec;
}

}  // namespace

RealClock::RealClock() : start_ns_(MonotonicNs()) {}

void RealClock::DelayMs(uint32_t ms) {
  CheckUserBreak();
  const int64_t deadline_ns = MonotonicNs() + static_cast<int64_t>(ms) * kNsPerMs;
  timespec deadline{static_cast<time_t>(deadline_ns / kNsPerSecond),
                    static_cast<long>(deadline_ns % kNsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    CheckUserBreak();
  }
  CheckUserBreak();
}

uint64_t RealClock::NowMs() const {
  return static_cast<uint64_t>((MonotonicNs() - start_ns_) / kNsPerMs);
}

}  // namespace kelvane
