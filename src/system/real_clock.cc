// Pauses against the one wait's monotonic clock with absolute deadlines, the same on every
// system that has them (on Windows a waitable timer and QueryPerformanceCounter). Even with the
// least timer slack a sleeper wakes some tens of microseconds late, so the sleep ends a margin
// before the deadline, learnt from the last wake-ups, and the rest is spent polling the clock,
// which overshoots by well under a microsecond. On a busy processor at normal priority the polling
// may be preempted for a whole time slice; then the pauses sleep to the deadline itself for a
// while, as a plain sleeper does, whom the scheduler wakes at once (bench/pacing.sh measures both,
// quiet and loaded).
#include "system/real_clock.h"

#include <algorithm>
#include <cstddef>

#include "system/realtime_priority.h"
#include "system/timer_slack.h"
#include "system/wait.h"

namespace kelvane {
namespace {

constexpr int64_t kNsPerMs = 1'000'000;

bool WaitForDeadline(int64_t deadline_ns) {
  return WaitFor(-1, 0, deadline_ns) != WaitResult::kStopped;
}

bool WaitForInputOrDeadline(int64_t deadline_ns) {
  return WaitForInput(deadline_ns) != WaitResult::kStopped;
}

}  // namespace

void WakeMargin::Record(int64_t late_ns) {
  if (late_ns > kMostLateNs) return;
  late_ns_[recorded_++ % late_ns_.size()] = std::max<int64_t>(late_ns, 0);
  const size_t count = std::min(recorded_, late_ns_.size());
  std::array<int64_t, 16> sorted = late_ns_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count));
  // All but the latest one, with a quarter to spare: a single stray wake-up does not
  // double the polling of every pause after it.
  const int64_t covered = sorted[count >= 4 ? count - 2 : count - 1];
  const int64_t median = sorted[count / 2];
  margin_ns_ = std::max(std::min(covered + covered / 4 + 5'000, median + kMostPollNs), kMinNs);
}

void WriteTime::Record(int64_t took_ns) {
  took_ns_[recorded_++ % took_ns_.size()] = std::max<int64_t>(took_ns, 0);
  const size_t count = std::min(recorded_, took_ns_.size());
  usual_ns_ = *std::min_element(took_ns_.begin(), took_ns_.begin() + static_cast<ptrdiff_t>(count));
}

RealClock::RealClock()
    : RealClock(TimeSource{MonotonicNs, WaitForDeadline, AtRealTimePriority, InputWakesTheWait,
                           WaitForInputOrDeadline}) {
  ReduceTimerSlack();
}

RealClock::RealClock(TimeSource source) : source_(source), start_ns_(source.now_ns()) {}

RealClock::~RealClock() { FinishPause(); }

void RealClock::MarkHandOver() {
  FinishPause();
  hand_over_ns_ = source_.now_ns();
  written_ns_ = -1;
}

void RealClock::MarkWritten() {
  if (hand_over_ns_ >= 0) written_ns_ = source_.now_ns();
}

void RealClock::CheckBreak() {
  CheckUserBreak();
  FinishPause();
}

// From the hand-over, so that the write falls inside the pause. A write that took much
// longer than writes usually do was held up, before its byte left or while it did: the
// pause then counts from its return, the latest the byte can have left. (Its return less the
// usual time of a write is earlier, but the usual time is itself stretched when the writes
// before were preempted, and the byte then seemed to leave before it did.)
int64_t RealClock::PauseStart() {
  if (hand_over_ns_ < 0) return source_.now_ns();
  int64_t from_ns = hand_over_ns_;
  if (written_ns_ >= 0) {
    const int64_t took_ns = written_ns_ - hand_over_ns_;
    if (took_ns > write_time_.usual_ns() + kPreemptedNs) {
      from_ns = written_ns_;
    }
    write_time_.Record(took_ns);
  }
  hand_over_ns_ = written_ns_ = -1;
  return from_ns;
}

void RealClock::DelayMs(uint32_t ms) {
  Pause(static_cast<int64_t>(ms) * kNsPerMs);
  FinishPause();
}

void RealClock::DelayUs(uint32_t us) {
  Pause(static_cast<int64_t>(us) * 1000);
  FinishPause();
}

void RealClock::PauseAfterByte(uint32_t us) { Pause(static_cast<int64_t>(us) * 1000); }

void RealClock::Pause(int64_t ns) {
  CheckUserBreak();
  FinishPause();
  const int64_t deadline_ns = PauseStart() + ns;
  // With input to read at the interface, the pause is slept in short steps.
  if (HasIdlePoll()) {
    for (int64_t now_ns = source_.now_ns(); now_ns + kIdlePollNs < deadline_ns;
         now_ns = source_.now_ns()) {
      IdlePoll();
      if (!source_.wait_until(now_ns + kIdlePollNs)) CheckUserBreak();
    }
    IdlePoll();
  }
  WaitUntil(deadline_ns - kLeftToTheHandOverNs);
  pause_end_ns_ = deadline_ns;
}

// Polling only: what is left is short, and comes at once before the next byte.
void RealClock::FinishPause() {
  if (pause_end_ns_ < 0) return;
  const int64_t end_ns = pause_end_ns_;
  pause_end_ns_ = -1;
  while (source_.now_ns() < end_ns) {
  }
}

void RealClock::SleepUntil(int64_t deadline_ns) {
  if (!source_.wait_until(deadline_ns)) CheckUserBreak();
}

// Polls the clock from `now_ns` on; returns false when a poll was preempted.
bool RealClock::PollUntil(int64_t now_ns, int64_t deadline_ns) {
  bool preempted = false;
  for (int64_t last_ns = now_ns; now_ns < deadline_ns; last_ns = now_ns) {
    now_ns = source_.now_ns();
    preempted = preempted || now_ns - last_ns > kSliceLostNs;
  }
  return !preempted;
}

void RealClock::WaitUntil(int64_t deadline_ns) {
  FinishPause();
  if (sleeps_to_deadline_left_ > 0) {
    --sleeps_to_deadline_left_;
    return SleepUntil(deadline_ns);
  }
  const int64_t wake_ns = deadline_ns - margin_.ns();
  int64_t now_ns = source_.now_ns();
  if (now_ns < wake_ns) {
    SleepUntil(wake_ns);
    now_ns = source_.now_ns();
    margin_.Record(now_ns - wake_ns);
  }
  if (PollUntil(now_ns, deadline_ns)) {
    sleeps_to_deadline_next_ = std::max(sleeps_to_deadline_next_ / 2, kFewestSleepsToDeadline);
  } else if (!source_.at_real_time_priority()) {
    sleeps_to_deadline_left_ = sleeps_to_deadline_next_;
    sleeps_to_deadline_next_ = std::min(sleeps_to_deadline_next_ * 2, kMostSleepsToDeadline);
  }
}

// Counted from now: a wait for an answer follows the pause after the request's last byte.
void RealClock::AwaitInput(uint32_t poll_ms, uint32_t most_ms) {
  if (source_.input_wakes == nullptr || !source_.input_wakes()) return DelayMs(poll_ms);
  CheckUserBreak();
  FinishPause();
  if (!source_.wait_for_input(source_.now_ns() + int64_t{most_ms} * kNsPerMs)) CheckUserBreak();
}

uint64_t RealClock::NowMs() const {
  return static_cast<uint64_t>((source_.now_ns() - start_ns_) / kNsPerMs);
}

}  // namespace kelvane
