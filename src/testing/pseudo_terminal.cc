// Pseudo-terminals for the tests.
#include "testing/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kelvane::testing {
namespace {

// Opens a pseudo-terminal pair and reads its master side against a deadline. The constructor stops
// at the first step that fails, leaving `slave_` at -1 and the reason in `failure_`; the
// destructor closes whichever ends were opened. The clock is monotonic, so setting the system time
// does not move a deadline.
int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  // O_NOCTTY keeps the terminal from becoming the test's controlling one.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    failure_ = std::string("no pseudo-terminal here: posix_openpt: ") + strerror(errno);
    return;
  }
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname(master_) == nullptr) {
    failure_ = std::string("no pseudo-terminal here: ") + strerror(errno);
    return;
  }
  path_ = ::ptsname(master_);
  // Where /dev/pts is not mounted (a chroot) the master opens but its terminal does not.
  slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) failure_ = "no pseudo-terminal here: " + path_ + ": " + strerror(errno);
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

std::string PseudoTerminal::Read(size_t count, int timeout_ms) const {
  std::string received;
  const int64_t deadline = NowMs() + timeout_ms;
  while (received.size() < count) {
    // Worked out afresh each round, so pieces that trickle in or interrupted calls do not stretch
    // the total wait.
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd ready{master_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buffer[256];
    // Never takes more than was asked for; further bytes stay for the next Read.
    const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, count - received.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    received.append(buffer, static_cast<size_t>(got));
  }
  return received;
}

}  // namespace kelvane::testing
