// SCHED_FIFO through sched_setscheduler, which the kernel grants up to RLIMIT_RTPRIO, or to
// a holder of CAP_SYS_NICE.
#include "system/realtime_priority.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>

#include "system/linux/realtime_calls.h"
#include "system/privileges.h"

namespace kelvane {
namespace {

// Lowers RLIMIT_RTTIME to the program's own limits; one already lower stays, with the soft
// limit at most half of the hard one, so that SIGXCPU comes before the kill.
bool LimitRealTimeRun(const RealTimeCalls& calls) {
  rlimit limit{};
  if (calls.get_limit(RLIMIT_RTTIME, &limit) != 0) return false;
  limit.rlim_max = std::min<rlim_t>(limit.rlim_max, kRealTimeHardLimitUs);
  limit.rlim_cur = std::min<rlim_t>({limit.rlim_cur, kRealTimeSoftLimitUs, limit.rlim_max / 2});
  return calls.set_limit(RLIMIT_RTTIME, &limit) == 0;
}

int GetLimit(int resource, rlimit* limit) {
  return getrlimit(static_cast<decltype(RLIMIT_RTTIME)>(resource), limit);
}

int SetLimit(int resource, const rlimit* limit) {
  return setrlimit(static_cast<decltype(RLIMIT_RTTIME)>(resource), limit);
}

int SetFifo(int priority) {
  const sched_param parameters{.sched_priority = priority};
  // A child would not inherit it; the program starts none, but a grant stays its own.
  return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameters);
}

constexpr RealTimeCalls kSystemCalls{GetLimit, SetLimit, SetFifo};

}  // namespace

int RequestRealTimePriorityWith(const RealTimeCalls& calls) {
  // Without the net, no real-time priority at all.
  if (!LimitRealTimeRun(calls)) return 0;
  if (calls.set_fifo(kRealTimePriority) == 0) return kRealTimePriority;
  // A grant below the priority asked for (rtprio 20 in limits.conf) is still a grant.
  rlimit allowed{};
  if (calls.get_limit(RLIMIT_RTPRIO, &allowed) != 0 || allowed.rlim_cur < 1) return 0;
  const int priority = static_cast<int>(std::min<rlim_t>(allowed.rlim_cur, kRealTimePriority));
  return priority < kRealTimePriority && calls.set_fifo(priority) == 0 ? priority : 0;
}

int RequestRealTimePriority() {
  // Privilege an install lends is never a grant, whoever calls this too early.
  if (HoldsExtraPrivilege(CurrentCredentials())) return 0;
  return RequestRealTimePriorityWith(kSystemCalls);
}

bool AtRealTimePriority() { return (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_FIFO; }

NormalPriorityScope::NormalPriorityScope() {
  sched_param parameters{};
  if (!AtRealTimePriority() || sched_getparam(0, &parameters) != 0) return;
  const sched_param normal{.sched_priority = 0};
  // The flag stays: a process without privilege may not clear it.
  if (sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal) == 0) {
    priority_ = parameters.sched_priority;
  }
}

// The grant that gave the priority gives it again; where it does not, the run goes on at
// normal priority, as after a refusal.
NormalPriorityScope::~NormalPriorityScope() {
  if (priority_ > 0) SetFifo(priority_);
}

}  // namespace kelvane
