// Tests for real pauses: only what the system guarantees, that no pause is short.
#include "platform/real_clock.h"

#include <gtest/gtest.h>
#include <time.h>

namespace kelvane {
namespace {

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

TEST(RealClock, EveryPauseLastsAtLeastWhatIsAsked) {
  RealClock clock;
  for (uint32_t ms : {0u, 1u, 2u, 10u, 1u, 10u}) {
    SCOPED_TRACE(ms);
    const int64_t start_ns = MonotonicNs();
    const uint64_t start_ms = clock.NowMs();
    clock.DelayMs(ms);
    EXPECT_GE(MonotonicNs() - start_ns, int64_t{ms} * 1'000'000);
    EXPECT_GE(clock.NowMs() - start_ms, ms == 0 ? 0 : ms - 1);  // NowMs counts whole ms
  }
}

}  // namespace
}  // namespace kelvane
