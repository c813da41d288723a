// Signal handling for the user break.
#include "platform/user_break.h"

#include <csignal>

#include "common/stop.h"

namespace kelvane {
namespace {

volatile std::sig_atomic_t break_signal = 0;

extern "C" void OnBreak(int signal_number) { break_signal = signal_number; }

}  // namespace

void InstallBreakHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleeping pause returns with EINTR
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void CheckUserBreak() {
  if (break_signal != 0) throw RunStop(kExitUserBreak, "");
}

}  // namespace kelvane
