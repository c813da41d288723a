// Time as the sender sees it: real pauses on hardware and devices, a virtual clock for
// captures and tests.
#pragma once

#include <cstdint>
#include <functional>

namespace kelvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Waits at least `ms` milliseconds (or moves virtual time on by exactly that), counted
  // from the last hand-over when one was marked since the last pause, else from now.
  // Ends the run with a user break when one arrives, also in the middle of the wait.
  virtual void DelayMs(uint32_t ms) = 0;
  // The same for `us` microseconds. A clock that keeps whole milliseconds only waits the
  // whole milliseconds that hold the pause.
  virtual void DelayUs(uint32_t us) { DelayMs((us + 999) / 1000); }
  // The pause after a byte (microseconds): as DelayUs, except that a real clock may return up to a
  // few tens of microseconds before the pause ends and leave the rest to its next use (the next
  // MarkHandOver, DelayMs or CheckBreak, or its end), so that the next byte's hand-over
  // comes at the end of the pause itself and not after the way back to the write. Only the
  // sender uses it, between a byte and the next use of the clock.
  virtual void PauseAfterByte(uint32_t us) { DelayUs(us); }
  // Waits for input from the synthesizer: where the system tells when input comes, until
  // some is waiting or `most_ms` milliseconds have passed; elsewhere `poll_ms`, after which
  // the caller looks at the input again. Ends the run with a user break as DelayMs does.
  virtual void AwaitInput(uint32_t poll_ms, uint32_t most_ms) {
    (void)most_ms;
    DelayMs(poll_ms);
  }
  // Milliseconds since the clock was made.
  virtual uint64_t NowMs() const = 0;
  // Marks the moment a byte is handed to the output, so that the write and its echo fall
  // inside the pause that follows it.
  virtual void MarkHandOver() {}
  // Marks the moment the write of that byte returned. A write that returned much later than
  // writes usually take was preempted before the byte went out, maybe for longer than the
  // pause: the pause then counts from the byte's real departure, so that the receiver never
  // sees two bytes less than the pause apart.
  virtual void MarkWritten() {}
  // Ends the run with a user break when one has arrived, without waiting: a byte sent with
  // no pause after it checks here, so that a break never waits for a long item to end.
  virtual void CheckBreak() {}

  // Called again and again while a pause lasts (on real time every kIdlePollNs or sooner),
  // so that input waiting at the interface is read in time; an empty function: none.
  void SetIdlePoll(std::function<void()> poll) { idle_poll_ = std::move(poll); }

 protected:
  void IdlePoll() {
    if (idle_poll_) idle_poll_();
  }
  bool HasIdlePoll() const { return static_cast<bool>(idle_poll_); }

 private:
  std::function<void()> idle_poll_;
};

}  // namespace kelvane
