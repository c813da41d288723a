// Tests for real pauses: only what the system guarantees, that no pause is short.
#include "platform/real_clock.h"

#include <gtest/gtest.h>

#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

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

TEST(RealClock, PausesAreCountedFromTheHandOverAndNeverFromItTwice) {
  RealClock clock;
  const int64_t start_ns = MonotonicNs();
  clock.MarkHandOver();
  clock.DelayMs(10);
  EXPECT_GE(MonotonicNs() - start_ns, 10'000'000);
  // The mark was the first pause's: the second is counted from its own start.
  const int64_t second_ns = MonotonicNs();
  clock.DelayMs(5);
  EXPECT_GE(MonotonicNs() - second_ns, 5'000'000);
  EXPECT_GE(MonotonicNs() - start_ns, 15'000'000);
}

TEST(WakeMargin, StartsAt100UsAndCoversTheRecentLatenessUpTo1Ms) {
  WakeMargin margin;
  EXPECT_EQ(margin.ns(), 100'000);
  for (int i = 0; i < 16; ++i) margin.Record(40'000);
  EXPECT_GE(margin.ns(), 40'000) << "a margin below the lateness would miss every deadline";
  EXPECT_LT(margin.ns(), 100'000) << "follows a machine that wakes up on time";
  margin.Record(900'000);  // one stray wake-up is not followed
  EXPECT_LT(margin.ns(), 100'000);
  for (int i = 0; i < 16; ++i) margin.Record(5'000'000);
  EXPECT_EQ(margin.ns(), WakeMargin::kMaxNs);
  for (int i = 0; i < 16; ++i) margin.Record(0);
  EXPECT_EQ(margin.ns(), WakeMargin::kMinNs);
}

}  // namespace
}  // namespace kelvane
