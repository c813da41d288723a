// The user break through the C library's signal(), where the system's own is not written yet:
// a break is seen between bytes and pauses, not inside a blocked call.
#include <csignal>

#include "common/stop.h"
#include "platform/user_break.h"

namespace kelvane {
namespace {

volatile std::sig_atomic_t break_signal = 0;

extern "C" void OnBreak(int signal_number) { break_signal = signal_number; }

}  // namespace

void InstallBreakHandlers() {
  std::signal(SIGINT, OnBreak);
  std::signal(SIGTERM, OnBreak);
}

void CheckUserBreak() {
  if (break_signal != 0) throw RunStop(kExitUserBreak, "");
}

}  // namespace kelvane
