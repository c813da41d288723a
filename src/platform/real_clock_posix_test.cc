// Tests for real pauses: only what the system guarantees, that no pause is short.
#include "platform/real_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// A stand-in for the system's time: each look at the clock moves it on by a microsecond,
// and a wait moves it to its deadline.
int64_t stand_in_ns = 0;
int64_t StandInNow() { return stand_in_ns += 1'000; }
bool StandInWait(int64_t deadline_ns) {
  stand_in_ns = std::max(stand_in_ns, deadline_ns);
  return true;
}

TEST(RealClock, PausesAreCountedFromTheHandOverAndNeverFromItTwice) {
  stand_in_ns = 0;
  RealClock clock({StandInNow, StandInWait});
  clock.MarkHandOver();
  const int64_t marked_ns = stand_in_ns;
  stand_in_ns += 3'000'000;  // handing the byte over took 3 ms
  clock.DelayMs(10);
  // The pause ends 10 ms after the mark, not 10 ms after its own start; the clock's last
  // looks at the time cost it a few microseconds.
  EXPECT_GE(stand_in_ns, marked_ns + 10'000'000);
  EXPECT_LT(stand_in_ns, marked_ns + 10'100'000);
  // The mark was the first pause's: the second is counted from its own start.
  const int64_t second_ns = stand_in_ns;
  clock.DelayMs(5);
  EXPECT_GE(stand_in_ns, second_ns + 5'000'000);
  EXPECT_LT(stand_in_ns, second_ns + 5'100'000);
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
