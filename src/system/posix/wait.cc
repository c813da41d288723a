// The stop signals, the one wait of the program (ppoll with the stop signals let in) and
// the monotonic clock.
#include "system/wait.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "common/stop.h"

namespace kelvane {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;

// What the user sends to end a program: its exit status is that of a user break.
constexpr std::array kUserBreakSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The other signals whose default action ends the program and that a program may catch
// (the real-time signals as well, see StopSignals); SIGPIPE and SIGXFSZ are ignored instead.
constexpr std::array kOtherStopSignals{SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF,
                                       SIGIO,   SIGSTKFLT, SIGPWR,  SIGXCPU};

volatile std::sig_atomic_t caught_signal = 0;
sigset_t wait_mask;  // the mask inside a wait: the one the program started with, stops let in
bool wait_mask_set = false;

extern "C" void OnStopSignal(int signal_number) {
  if (caught_signal == 0) caught_signal = signal_number;
}

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kUserBreakSignals) sigaddset(&set, signal_number);
  for (int signal_number : kOtherStopSignals) sigaddset(&set, signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&set, signal_number);
  }
  return set;
}

const sigset_t& WaitMask() {
  if (!wait_mask_set) {
    // Not installed (the tests in process): wait with the mask as it is.
    pthread_sigmask(SIG_SETMASK, nullptr, &wait_mask);
  }
  return wait_mask;
}

int StopStatus(int signal_number) {
  for (int user_break : kUserBreakSignals) {
    if (signal_number == user_break) return kExitUserBreak;
  }
  return 128 + signal_number;
}

}  // namespace

void InstallBreakHandlers() {
  sigset_t stops = StopSignals();
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_mask = stops;
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (sigismember(&stops, signal_number) != 1) continue;
    // A signal the caller ignores stays ignored: nohup's SIGHUP, the SIGINT and SIGQUIT of a
    // script's background job.
    struct sigaction inherited = {};
    if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      sigdelset(&stops, signal_number);
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  pthread_sigmask(SIG_BLOCK, &stops, &wait_mask);
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (sigismember(&stops, signal_number) == 1) sigdelset(&wait_mask, signal_number);
  }
  wait_mask_set = true;
}

bool StopArrived() { return caught_signal != 0; }

void AcceptUserBreak() {
  for (int user_break : kUserBreakSignals) {
    if (caught_signal == user_break) caught_signal = 0;
  }
}

void CheckUserBreak() {
  if (caught_signal == 0) {
    // A signal sent while the program was busy waits, blocked, until it is let in here. The
    // look costs a system call, so it is made once per tick of the coarse clock (a few
    // milliseconds); a wait lets a pending signal in at once anyway.
    static int64_t last_look_ns = -1;
    timespec coarse;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
    const int64_t coarse_ns = coarse.tv_sec * kNsPerSecond + coarse.tv_nsec;
    if (coarse_ns == last_look_ns) return;
    last_look_ns = coarse_ns;
    sigset_t pending;
    const sigset_t stops = StopSignals();
    if (sigpending(&pending) != 0) return;
    bool any = false;
    for (int signal_number = 1; signal_number <= SIGRTMAX && !any; ++signal_number) {
      any = sigismember(&stops, signal_number) == 1 && sigismember(&pending, signal_number) == 1;
    }
    if (!any) return;
    const timespec now{0, 0};
    ppoll(nullptr, 0, &now, &WaitMask());
    if (caught_signal == 0) return;
  }
  throw RunStop(StopStatus(caught_signal), "");
}

WaitResult WaitFor(std::span<Watched> watched, int64_t deadline_ns) {
  std::array<pollfd, kMostWatched> poll_fds{};
  const size_t count = std::min(watched.size(), kMostWatched);
  for (size_t i = 0; i < count; ++i) poll_fds[i] = {watched[i].fd, watched[i].events, 0};
  while (true) {
    timespec timeout{};
    if (deadline_ns >= 0) {
      const int64_t left_ns = deadline_ns - MonotonicNs();
      if (left_ns <= 0) return WaitResult::kTimedOut;
      timeout = {static_cast<time_t>(left_ns / kNsPerSecond),
                 static_cast<long>(left_ns % kNsPerSecond)};
    }
    const int ready = ppoll(count > 0 ? poll_fds.data() : nullptr, count,
                            deadline_ns >= 0 ? &timeout : nullptr, &WaitMask());
    if (ready > 0) {
      for (size_t i = 0; i < count; ++i) watched[i].found = poll_fds[i].revents;
      return WaitResult::kReady;
    }
    if (ready == 0) {
      if (deadline_ns < 0 || MonotonicNs() >= deadline_ns) return WaitResult::kTimedOut;
      continue;
    }
    if (errno != EINTR) return WaitResult::kReady;  // let the read or write tell what is wrong
    if (caught_signal != 0) return WaitResult::kStopped;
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
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNsPerSecond + now.tv_nsec;
}

}  // namespace kelvane
