// Tests for real pauses: only what the system guarantees, that no pause is short.
#include "system/real_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "system/wait.h"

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
  // Between two hand-overs with the pause after a byte between them, in microseconds: a
  // fraction of a millisecond too (one byte's time on the MIDI wire).
  for (uint32_t us : {0u, 320u, 1000u, 10000u}) {
    SCOPED_TRACE(us);
    const int64_t start_ns = MonotonicNs();
    clock.MarkHandOver();
    clock.PauseAfterByte(us);
    clock.MarkHandOver();
    EXPECT_GE(MonotonicNs() - start_ns, int64_t{us} * 1'000);
  }
}

// A stand-in for the system's time: each look at the clock moves it on by a microsecond,
// and a wait moves it to its deadline.
int64_t stand_in_ns = 0;
int64_t stand_in_look_ns = 1'000;     // what a look costs; more: a thread preempted in between
std::vector<int64_t> stand_in_waits;  // the deadline of each wait
bool stand_in_real_time = false;
// One look after a wait, the third, may be preempted: it then costs this much more.
int64_t stand_in_preempted_ns = 0;
int stand_in_looks_since_wait = 0;
int64_t StandInNow() {
  stand_in_ns += stand_in_look_ns;
  if (++stand_in_looks_since_wait == 3) stand_in_ns += stand_in_preempted_ns;
  return stand_in_ns;
}
int64_t stand_in_wake_late_ns = 0;  // how late a wait ends
bool StandInWait(int64_t deadline_ns) {
  stand_in_looks_since_wait = 0;
  stand_in_waits.push_back(deadline_ns);
  stand_in_ns = std::max(stand_in_ns, deadline_ns + stand_in_wake_late_ns);
  return true;
}
bool StandInRealTime() { return stand_in_real_time; }
// The stand-in at time 0, each look costing a microsecond, none preempted, no wake-up late.
void ResetStandIn() {
  stand_in_ns = 0;
  stand_in_look_ns = 1'000;
  stand_in_preempted_ns = 0;
  stand_in_wake_late_ns = 0;
}
constexpr TimeSource kStandIn{StandInNow, StandInWait, StandInRealTime};

TEST(RealClock, PausesAreCountedFromTheHandOverAndNeverFromItTwice) {
  stand_in_ns = 0;
  RealClock clock(kStandIn);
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

// A wait for input lasts up to its most only where the input tells when bytes come (a
// WinMM input); elsewhere it is one poll's time, and the caller looks at the input again.
bool stand_in_input_tells = false;
std::vector<int64_t> stand_in_input_waits;  // the deadline of each wait for input
bool StandInInputTells() { return stand_in_input_tells; }
bool StandInWaitForInput(int64_t deadline_ns) {
  stand_in_input_waits.push_back(deadline_ns);
  stand_in_ns = std::max(stand_in_ns, deadline_ns);
  return true;
}
TEST(RealClock, AWaitForInputLastsItsMostOnlyWhereTheInputTells) {
  for (const bool tells : {false, true}) {
    SCOPED_TRACE(tells);
    ResetStandIn();
    stand_in_input_tells = tells;
    stand_in_input_waits.clear();
    RealClock clock(TimeSource{StandInNow, StandInWait, StandInRealTime, StandInInputTells,
                               StandInWaitForInput});
    const int64_t start_ns = stand_in_ns;
    clock.AwaitInput(1, 500);
    if (tells) {
      ASSERT_EQ(stand_in_input_waits.size(), 1u);
      EXPECT_GE(stand_in_input_waits[0], start_ns + 500'000'000);
      EXPECT_LT(stand_in_input_waits[0], start_ns + 500'100'000);
    } else {
      EXPECT_TRUE(stand_in_input_waits.empty());
      EXPECT_GE(stand_in_ns, start_ns + 1'000'000);
      EXPECT_LT(stand_in_ns, start_ns + 1'100'000);
    }
  }
}

// With input to read (the interface holds one byte), a pause is slept in steps of at most
// kIdlePollNs, the input polled at each, and once more at its end: both kinds of pause.
TEST(RealClock, APauseWithInputToReadPollsItAtEveryStep) {
  for (const bool after_byte : {false, true}) {
    SCOPED_TRACE(after_byte);
    ResetStandIn();
    RealClock clock(kStandIn);
    std::vector<int64_t> polls_ns;
    clock.SetIdlePoll([&polls_ns] { polls_ns.push_back(stand_in_ns); });
    const int64_t start_ns = stand_in_ns;
    after_byte ? clock.PauseAfterByte(10'000) : clock.DelayMs(10);  // 10 ms either way
    const int64_t end_ns = start_ns + 10'000'000;
    ASSERT_GE(polls_ns.size(), static_cast<size_t>(10'000'000 / RealClock::kIdlePollNs));
    // Each step is one wait of at most kIdlePollNs and a few looks at the clock.
    int64_t previous_ns = start_ns;
    for (int64_t poll_ns : polls_ns) {
      EXPECT_LE(poll_ns - previous_ns, RealClock::kIdlePollNs + 10'000);
      previous_ns = poll_ns;
    }
    EXPECT_GE(polls_ns.back(), end_ns - RealClock::kIdlePollNs);
  }
}

// A write held up (longer than the usual write by more than kPreemptedNs) counts its pause
// from its return, the latest its byte can have left, even where the writes the usual time
// comes from were stretched themselves (preempted on a busy machine): counted from the return
// less that usual time, the pause would begin before the byte left.
TEST(RealClock, AHeldUpWriteCountsItsPauseFromItsReturn) {
  stand_in_ns = 0;
  RealClock clock(kStandIn);
  for (int64_t took_ns : {1'500'000, 1'500'000, 7'000'000}) {  // the last one held 5.5 ms
    SCOPED_TRACE(took_ns);
    clock.MarkHandOver();
    stand_in_ns += took_ns;
    clock.MarkWritten();
    const int64_t returned_ns = stand_in_ns;
    clock.PauseAfterByte(10'000);
    clock.MarkHandOver();  // the next byte
    if (took_ns > 1'500'000) {
      EXPECT_GE(stand_in_ns, returned_ns + 10'000'000);
    }
  }
}

// The pause after a byte returns a little before its end and leaves the rest to the
// clock's next use, whichever that is: none of them comes before the end.
TEST(RealClock, ThePauseAfterAByteEndsBeforeTheClocksNextUse) {
  const struct {
    const char* use;
    void (*next)(std::unique_ptr<RealClock>&);
  } uses[] = {
      {"the next hand-over", [](std::unique_ptr<RealClock>& clock) { clock->MarkHandOver(); }},
      {"a check for a break", [](std::unique_ptr<RealClock>& clock) { clock->CheckBreak(); }},
      {"a pause of 0 ms", [](std::unique_ptr<RealClock>& clock) { clock->DelayMs(0); }},
      {"the clock's end", [](std::unique_ptr<RealClock>& clock) { clock.reset(); }},
  };
  for (const auto& use : uses) {
    SCOPED_TRACE(use.use);
    stand_in_ns = 0;
    auto clock = std::make_unique<RealClock>(kStandIn);
    clock->MarkHandOver();
    const int64_t end_ns = stand_in_ns + 10'000'000;
    clock->PauseAfterByte(10'000);
    EXPECT_LT(stand_in_ns, end_ns);
    EXPECT_GE(stand_in_ns, end_ns - RealClock::kLeftToTheHandOverNs);
    use.next(clock);
    EXPECT_GE(stand_in_ns, end_ns);
    EXPECT_LT(stand_in_ns, end_ns + 100'000);
  }
  // A pause after it is counted from its end.
  stand_in_ns = 0;
  RealClock clock(kStandIn);
  clock.MarkHandOver();
  const int64_t end_ns = stand_in_ns + 10'000'000;
  clock.PauseAfterByte(10'000);
  clock.DelayMs(5);
  EXPECT_GE(stand_in_ns, end_ns + 5'000'000);
}

// A preempted poll of the clock (one that lost the processor for a time slice): the next 16
// pauses sleep to their deadline itself (a wait for exactly the deadline), then polling is
// tried again (a wait for the margin before it); at real-time priority polling goes on. A
// look that returns some tens of microseconds late (a virtual machine's hiccup) is no
// preemption: polling goes on.
TEST(RealClock, APreemptedPollMakesThePausesSleepToTheirDeadline) {
  const struct {
    int64_t late_ns;  // how much later than the one before a poll of the second pause returns
    bool preempted;
  } looks[] = {{600'000, true}, {35'000, false}};
  for (const auto& look : looks) {
    for (bool real_time : {false, true}) {
      SCOPED_TRACE(std::to_string(look.late_ns) + " ns late, " +
                   (real_time ? "real-time priority" : "normal priority"));
      stand_in_ns = 0;
      stand_in_real_time = real_time;
      stand_in_wake_late_ns = 150'000;  // the margin grows to poll some 40 us after a wait
      RealClock clock(kStandIn);
      std::vector<bool> to_the_deadline;
      for (int pause = 0; pause < 20; ++pause) {
        stand_in_waits.clear();
        const int64_t from_ns = StandInNow();
        stand_in_preempted_ns = pause == 1 ? look.late_ns : 0;
        clock.WaitUntil(from_ns + 10'000'000);
        stand_in_preempted_ns = 0;
        ASSERT_FALSE(stand_in_waits.empty());
        EXPECT_GE(stand_in_ns, from_ns + 10'000'000);
        to_the_deadline.push_back(stand_in_waits.back() == from_ns + 10'000'000);
      }
      stand_in_wake_late_ns = 0;
      std::vector<bool> expected(20, false);
      if (look.preempted && !real_time)
        std::fill(expected.begin() + 2, expected.begin() + 18, true);
      EXPECT_EQ(to_the_deadline, expected);
    }
  }
}

TEST(WakeMargin, CoversTheRecentLatenessButPollsLittleBeyondTheUsualWakeUp) {
  WakeMargin margin;
  EXPECT_EQ(margin.ns(), 100'000);
  for (int i = 0; i < 16; ++i) margin.Record(40'000);
  EXPECT_GE(margin.ns(), 40'000) << "a margin below the lateness would miss every deadline";
  EXPECT_LT(margin.ns(), 100'000) << "follows a machine that wakes up on time";
  const int64_t settled_ns = margin.ns();
  margin.Record(150'000);  // one stray wake-up is not followed
  EXPECT_EQ(margin.ns(), settled_ns);
  // Sleepers that waited for a busy processor: polling longer would not help.
  for (int i = 0; i < 16; ++i) margin.Record(3'000'000);
  EXPECT_EQ(margin.ns(), settled_ns);
  // A virtual machine whose timers wake every sleeper late: the margin covers it all.
  for (int i = 0; i < 16; ++i) margin.Record(180'000);
  EXPECT_GE(margin.ns(), 180'000);
  EXPECT_LE(margin.ns(), 180'000 + WakeMargin::kMostPollNs);
  // A few much later ones among them do not make every pause poll for as long.
  for (int i = 0; i < 16; ++i) margin.Record(i % 5 == 0 ? 400'000 : 150'000);
  EXPECT_EQ(margin.ns(), 150'000 + WakeMargin::kMostPollNs);
  for (int i = 0; i < 16; ++i) margin.Record(0);
  EXPECT_EQ(margin.ns(), WakeMargin::kMinNs);
}

}  // namespace
}  // namespace kelvane
