// The one wait of the program, the monotonic clock its deadlines and every real pause are
// kept by, and the stop signals it lets in.
//
// A user break (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends the run at once
// with exit status 255; any other signal that would end the program and can be caught
// (SIGUSR1, SIGUSR2, SIGALRM, ...) ends it with 128 + its number. Either way the run ends
// through its one stop, so a capture is finished. The signals are blocked for the whole run
// and let in only inside WaitFor, so that none can slip in between a check and a wait.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/stop.h"

namespace kelvane {

// Installs the handlers and blocks the stop signals; ignores SIGPIPE and SIGXFSZ, so that a
// write to a closed pipe or past the file size limit fails with EPIPE or EFBIG instead.
void InstallBreakHandlers();

// Throws the stop for a stop signal that has arrived, caught or still pending.
void CheckUserBreak();

// The one rule for a call that failed with `error_number`: EINTR means that a stop signal
// cut it short, and the run ends by that stop (BreakIfInterrupted); any other failure, or
// an EINTR that no stop explains, ends it with `failure`.
inline void BreakIfInterrupted(int error_number) {
  if (error_number == EINTR) CheckUserBreak();
}
[[noreturn]] inline void ThrowFailureOrBreak(int error_number, RunStop failure) {
  BreakIfInterrupted(error_number);
  throw failure;
}

// Whether a stop signal has been caught.
bool StopArrived();

// Takes a caught user break as the run's expected end (--monitor): the run goes on to finish
// its files, and a further break ends that as any break does.
void AcceptUserBreak();

enum class WaitResult { kReady, kTimedOut, kStopped };

// One descriptor the wait watches: what for (POLLIN, POLLOUT), and what it found (the
// system's revents; 0 when not ready).
struct Watched {
  int fd;
  short events;
  short found = 0;
};

// The most descriptors one wait watches: an output's own (ALSA gives one or two), and an
// input's that is read meanwhile.
inline constexpr size_t kMostWatched = 8;

// Waits with the stop signals let in until one of `watched` (at most kMostWatched) is ready,
// its `found` set, or the CLOCK_MONOTONIC time `deadline_ns` has come (negative: no
// deadline). kStopped when a stop signal arrives during the wait. An empty span waits for
// the time alone.
WaitResult WaitFor(std::span<Watched> watched, int64_t deadline_ns);

// The same for one descriptor `fd` (-1 for none) and its `events`.
WaitResult WaitFor(int fd, short events, int64_t deadline_ns);

// Input that tells the wait when it comes: on Windows a WinMM input, whose bytes set an event
// while they wait unread. Elsewhere input is read by polls, and no input tells. Whether such
// an input is open now.
bool InputWakesTheWait();

// Waits until input that tells has bytes waiting (kReady), the CLOCK_MONOTONIC time
// `deadline_ns` comes (kTimedOut) or a stop signal arrives (kStopped). With no such input
// open it waits for the time alone.
WaitResult WaitForInput(int64_t deadline_ns);

// CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNs();

}  // namespace kelvane
