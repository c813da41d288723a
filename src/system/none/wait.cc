// The stop signals through the C library's signal(), where the system's own wait is not
// written yet: a break is seen between bytes and in pauses, not inside a blocked call, and a
// descriptor is taken as ready at once.
#include "system/wait.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "common/stop.h"

namespace kelvane {
namespace {

volatile std::sig_atomic_t break_signal = 0;

extern "C" void OnBreak(int signal_number) { break_signal = signal_number; }

// Sleeps are cut into steps of this length so that a break ends a wait within one.
constexpr int64_t kStepNs = 1'000'000;

}  // namespace

void InstallBreakHandlers() {
  std::signal(SIGINT, OnBreak);
  std::signal(SIGTERM, OnBreak);
}

void CheckUserBreak() {
  if (break_signal != 0) throw RunStop(kExitUserBreak, "");
}

bool StopArrived() { return break_signal != 0; }

void AcceptUserBreak() { break_signal = 0; }

WaitResult WaitFor(std::span<Watched> watched, int64_t deadline_ns) {
  for (;;) {
    if (StopArrived()) return WaitResult::kStopped;
    if (!watched.empty()) {
      for (Watched& one : watched) one.found = one.events;
      return WaitResult::kReady;
    }
    const int64_t left_ns = deadline_ns - MonotonicNs();
    if (deadline_ns < 0 || left_ns <= 0) return WaitResult::kTimedOut;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(left_ns, kStepNs)));
  }
}

WaitResult WaitFor(int fd, short events, int64_t deadline_ns) {
  Watched one{fd, events};
  return WaitFor(fd >= 0 ? std::span<Watched>(&one, 1) : std::span<Watched>(), deadline_ns);
}

// Input is read by polls here: it never wakes the wait.
bool InputWakesTheWait() { return false; }

WaitResult WaitForInput(int64_t deadline_ns) { return WaitFor(-1, 0, deadline_ns); }

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace kelvane
