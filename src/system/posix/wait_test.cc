// Tests for the stop signals and the one wait. Each runs in a child process of its own,
// since the handlers and the blocked signals stay with the process that installs them.
#include "system/wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "common/stop.h"
#include "system/fd_io.h"

namespace kelvane {
namespace {

// Runs `body` in a child; returns its exit status (0: every check held, else the line of the
// first that failed).
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

#define CHILD_CHECK(condition) \
  if (!(condition)) return __LINE__

// The status of the stop that CheckUserBreak throws, or 0.
int StopStatus() {
  try {
    CheckUserBreak();
  } catch (const RunStop& stop) {
    return stop.status();
  }
  return 0;
}

// A pipe whose write end takes no more.
void FillPipe(int ends[2]) {
  if (::pipe2(ends, O_NONBLOCK) != 0) ::_exit(99);
  const std::string block(4096, 'x');
  while (::write(ends[1], block.data(), block.size()) > 0) {
  }
}

TEST(StopSignals, BlockedUntilLookedForAndStopWithTheirStatus) {
  const struct {
    int signal_number;
    int status;
  } cases[] = {{SIGINT, 255}, {SIGQUIT, 255}, {SIGUSR1, 138}, {SIGALRM, 128 + SIGALRM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal_number);
    EXPECT_EQ(InChild([&] {
                InstallBreakHandlers();
                ::raise(c.signal_number);  // blocked: the process goes on
                CHILD_CHECK(!StopArrived());
                CHILD_CHECK(StopStatus() == c.status);
                CHILD_CHECK(StopArrived());
                return 0;
              }),
              0);
  }
}

TEST(StopSignals, ASignalTheCallerIgnoresStaysIgnored) {
  EXPECT_EQ(InChild([] {
              ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
              InstallBreakHandlers();
              ::raise(SIGHUP);
              // A wait lets in whatever is pending: the ignored signal ends nothing.
              CHILD_CHECK(WaitFor(-1, 0, MonotonicNs() + 1'000'000) == WaitResult::kTimedOut);
              CHILD_CHECK(!StopArrived());
              ::raise(SIGTERM);  // the others still stop the run
              CHILD_CHECK(WaitFor(-1, 0, -1) == WaitResult::kStopped);
              CHILD_CHECK(StopStatus() == 255);
              return 0;
            }),
            0);
}

TEST(StopSignals, WaitsEndOnAStopAndReportsAreStillWritten) {
  EXPECT_EQ(InChild([] {
              InstallBreakHandlers();
              ::raise(SIGTERM);
              CHILD_CHECK(StopStatus() == 255);
              int full[2];
              FillPipe(full);
              // After the break no write waits for room...
              CHILD_CHECK(WriteAll(full[1], "x") == EINTR);
              // ...but a report goes out where there is room...
              int room[2];
              CHILD_CHECK(::pipe(room) == 0);
              CHILD_CHECK(WriteAll(room[1], "report\n", StopRule::kOnlyDuringWait) == 0);
              char text[16] = {};
              CHILD_CHECK(::read(room[0], text, sizeof text) == 7);
              // ...and waits for it until the next signal.
              ::raise(SIGHUP);
              CHILD_CHECK(WriteAll(full[1], "x", StopRule::kOnlyDuringWait) == EINTR);
              // A read that would wait does not either.
              int error = 0;
              CHILD_CHECK(ReadSome(room[0], text, sizeof text, error) == -1 && error == EINTR);
              return 0;
            }),
            0);
}

TEST(StopSignals, AWaitEndsAtItsDeadlineNotBefore) {
  EXPECT_EQ(InChild([] {
              InstallBreakHandlers();
              const int64_t start_ns = MonotonicNs();
              CHILD_CHECK(WaitFor(-1, 0, start_ns + 2'000'000) == WaitResult::kTimedOut);
              CHILD_CHECK(MonotonicNs() - start_ns >= 2'000'000);
              return 0;
            }),
            0);
}

TEST(StopSignals, OneWaitWatchesSeveralDescriptorsAndTellsWhichIsReady) {
  EXPECT_EQ(InChild([] {
              InstallBreakHandlers();
              int full[2];
              FillPipe(full);
              int input[2];
              CHILD_CHECK(::pipe(input) == 0);
              Watched watched[] = {{full[1], POLLOUT}, {input[0], POLLIN}};
              // Neither is ready: the deadline ends the wait.
              CHILD_CHECK(WaitFor(watched, MonotonicNs() + 1'000'000) == WaitResult::kTimedOut);
              CHILD_CHECK(::write(input[1], "x", 1) == 1);
              CHILD_CHECK(WaitFor(watched, -1) == WaitResult::kReady);
              CHILD_CHECK(watched[0].found == 0 && watched[1].found == POLLIN);
              // A stop ends a wait on descriptors as on the time alone.
              char byte;
              CHILD_CHECK(::read(input[0], &byte, 1) == 1);
              ::raise(SIGTERM);
              CHILD_CHECK(WaitFor(watched, -1) == WaitResult::kStopped);
              return 0;
            }),
            0);
}

TEST(StandardStreams, ClosedOnesGetDevNull) {
  EXPECT_EQ(InChild([] {
              ::close(0);
              ::close(2);
              FillStandardStreams();
              for (int fd : {0, 1, 2}) CHILD_CHECK(::fcntl(fd, F_GETFD) >= 0);
              // The next file opened takes a number above them.
              const int next = ::open("/dev/null", O_RDONLY);
              CHILD_CHECK(next > 2);
              return 0;
            }),
            0);
}

}  // namespace
}  // namespace kelvane
