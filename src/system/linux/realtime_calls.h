// The system calls of the real-time request, behind a seam so that a test can watch what is
// asked for and in what order, and answer as a system with any grant would.
#pragma once

#include <sys/resource.h>

namespace kelvane {

struct RealTimeCalls {
  int (*get_limit)(int resource, rlimit* limit);
  int (*set_limit)(int resource, const rlimit* limit);
  // sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, priority): 0 or -1.
  int (*set_fifo)(int priority);
};

// RequestRealTimePriority's asking, once the privilege check has passed, through `calls`.
int RequestRealTimePriorityWith(const RealTimeCalls& calls);

}  // namespace kelvane
