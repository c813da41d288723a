// Real time, for the I/O ports and device outputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/clock.h"

namespace kelvane {

// How early a sleep before a deadline ends: late enough to cost little polling, early
// enough that nearly every wake-up comes before the deadline. It follows the lateness of
// the last wake-ups (nanoseconds), however large (a virtual machine's timers may wake every
// sleeper 150 us late), but the polling after a usual wake-up stays within kMostPollNs: a
// program that polls for long uses up its share of a busy processor and is preempted for
// a whole time slice.
class WakeMargin {
 public:
  static constexpr int64_t kStartNs = 100'000;
  static constexpr int64_t kMinNs = 20'000;
  // The margin's most beyond the median lateness.
  static constexpr int64_t kMostPollNs = 60'000;
  // A wake-up later than this waited for a busy processor, not for its timer.
  static constexpr int64_t kMostLateNs = 500'000;

  int64_t ns() const { return margin_ns_; }
  // A wake-up `late_ns` after the time it was asked for. One later than kMostLateNs is not
  // followed.
  void Record(int64_t late_ns);

 private:
  std::array<int64_t, 16> late_ns_{};
  size_t recorded_ = 0;
  int64_t margin_ns_ = kStartNs;
};

// How long the write of one byte usually takes, from the hand-over to its return: the least
// of the last 16 writes (nanoseconds).
class WriteTime {
 public:
  int64_t usual_ns() const { return usual_ns_; }
  void Record(int64_t took_ns);

 private:
  std::array<int64_t, 16> took_ns_{};
  size_t recorded_ = 0;
  int64_t usual_ns_ = 0;
};

// Where a real clock's time comes from: the monotonic clock and the one wait, or a test's
// stand-in that shows the deadlines the clock keeps.
struct TimeSource {
  int64_t (*now_ns)();
  // Returns once `deadline_ns` has come, or false at once when a stop signal arrives.
  bool (*wait_until)(int64_t deadline_ns);
  // Whether the process runs at real-time priority, where no busy program preempts it.
  bool (*at_real_time_priority)();
  // Whether an open input tells when it has bytes (null: none ever does), and the wait for
  // them, which returns once some wait or `deadline_ns` has come, or false at once when a
  // stop signal arrives.
  bool (*input_wakes)() = nullptr;
  bool (*wait_for_input)(int64_t deadline_ns) = nullptr;
};

class RealClock : public Clock {
 public:
  // A write that returns this much later than writes usually do was held up.
  static constexpr int64_t kPreemptedNs = 30'000;
  // A poll of the clock that returns this much later than the one before lost the processor
  // for a time slice to another task. Shorter gaps are the virtual machine's or an interrupt's
  // and cost little; taking them for preemption made quiet pauses sleep late.
  static constexpr int64_t kSliceLostNs = 500'000;
  // After a preempted poll, this many pauses sleep to their deadline itself, then polling
  // is tried again; each further preempted try doubles them, up to kMostSleepsToDeadline.
  static constexpr int kFewestSleepsToDeadline = 16;
  static constexpr int kMostSleepsToDeadline = 1024;

  // The longest step of a pause while input is polled at the interface (nanoseconds): at
  // 31,250 baud a byte takes 320 us.
  static constexpr int64_t kIdlePollNs = 250'000;

  // How much of the pause after a byte is left to the next use of the clock. The way from
  // the end of a pause back to the next write (the sender's loop, the ready check) runs
  // cold after a sleep and takes a few microseconds, more on a virtual machine; left in
  // the pause, it would lengthen every pause by as much.
  static constexpr int64_t kLeftToTheHandOverNs = 20'000;

  // The system's time, with the least timer slack.
  RealClock();
  explicit RealClock(TimeSource source);
  ~RealClock() override;
  void DelayMs(uint32_t ms) override;
  void DelayUs(uint32_t us) override;
  void PauseAfterByte(uint32_t us) override;
  void AwaitInput(uint32_t poll_ms, uint32_t most_ms) override;
  uint64_t NowMs() const override;
  void MarkHandOver() override;
  void MarkWritten() override;
  void CheckBreak() override;

  // Returns once CLOCK_MONOTONIC has reached `deadline_ns`; a stop signal ends the wait.
  void WaitUntil(int64_t deadline_ns);

 private:
  int64_t PauseStart();
  // Waits out the pause after a byte up to kLeftToTheHandOverNs before its end, which is
  // kept in pause_end_ns_.
  void Pause(int64_t ns);
  // The rest of the pause after a byte, if any.
  void FinishPause();
  void SleepUntil(int64_t deadline_ns);
  bool PollUntil(int64_t now_ns, int64_t deadline_ns);

  TimeSource source_;
  int64_t start_ns_;
  int64_t hand_over_ns_ = -1;  // the mark for the next pause; -1: none
  int64_t written_ns_ = -1;    // when the write after that mark returned; -1: not marked
  int64_t pause_end_ns_ = -1;  // the end of a pause after a byte not yet reached; -1: none
  WakeMargin margin_;
  WriteTime write_time_;
  int sleeps_to_deadline_left_ = 0;
  int sleeps_to_deadline_next_ = kFewestSleepsToDeadline;
};

}  // namespace kelvane
