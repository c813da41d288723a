// Real time through the C++ library's steady clock, where the system's own is not written
// yet: pauses in steps, so that a user break ends one within a step.
#include "platform/real_clock.h"

#include <chrono>
#include <thread>

#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kStep = std::chrono::milliseconds(1);

}  // namespace

namespace {

bool WaitForDeadline(int64_t deadline_ns) {
  return WaitFor(-1, 0, deadline_ns) != WaitResult::kStopped;
}

bool NeverAtRealTimePriority() { return false; }

}  // namespace

RealClock::RealClock()
    : RealClock(TimeSource{MonotonicNs, WaitForDeadline, NeverAtRealTimePriority}) {}

RealClock::RealClock(TimeSource source) : source_(source), start_ns_(source.now_ns()) {}

// Pauses count from their own start here: the hand-over mark is not kept.
void RealClock::MarkHandOver() {}
void RealClock::MarkWritten() {}

void RealClock::CheckBreak() { CheckUserBreak(); }

RealClock::~RealClock() = default;

void RealClock::PauseAfterByte(uint32_t ms) { DelayMs(ms); }

void RealClock::DelayMs(uint32_t ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
  for (;;) {
    CheckUserBreak();
    const auto now = Steady::now();
    if (now >= deadline) return;
    std::this_thread::sleep_for(std::min<Steady::duration>(deadline - now, kStep));
  }
}

uint64_t RealClock::NowMs() const {
  return static_cast<uint64_t>((source_.now_ns() - start_ns_) / 1'000'000);
}

}  // namespace kelvane
