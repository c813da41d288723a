// Real-time scheduling for the pauses of a live output, where the system grants it to the
// user who runs the program.
#pragma once

namespace kelvane {

// The priority asked for: above every normal program, below the kernel's own threads and
// the audio servers that ask for more.
inline constexpr int kRealTimePriority = 50;

// Longest run of processor time at real-time priority without a sleep before the kernel
// sends SIGXCPU, which ends the run as a stop (microseconds), and before it kills the
// program (the hard limit). A user's own hard limit that is lower stays, and the soft limit
// is then at most half of it, so that SIGXCPU always comes first and the run ends as a stop
// (the receive file finished, the terminal given back), never killed. The program sleeps in
// every pause and builds no table at this priority (NormalPriorityScope), so only a loop
// that has run away comes near.
inline constexpr long kRealTimeSoftLimitUs = 5'000'000;
inline constexpr long kRealTimeHardLimitUs = 10'000'000;

// Asks for SCHED_FIFO at kRealTimePriority, or at the highest priority below it that
// RLIMIT_RTPRIO allows, with RLIMIT_RTTIME lowered first to the limits above. Only the
// user's own grant counts (RLIMIT_RTPRIO, or CAP_SYS_NICE held as that user, root): while
// the process holds the privilege of an install it asks for nothing. Returns the priority granted,
// or 0 when none is: a refusal is silent, and the run goes on at normal priority.
int RequestRealTimePriority();

// Normal priority for as long as it lives, where the process runs at real-time priority, and
// the real-time priority back after: for work of the processor alone that may take longer
// than the real-time limits allow (naming the first answer builds the decoder's table), which
// would also hold a processor from every normal program meanwhile.
class NormalPriorityScope {
 public:
  NormalPriorityScope();
  ~NormalPriorityScope();
  NormalPriorityScope(const NormalPriorityScope&) = delete;
  NormalPriorityScope& operator=(const NormalPriorityScope&) = delete;

 private:
  int priority_ = 0;  // the real-time priority to go back to; 0: none
};

// Whether the process runs at real-time priority, where no busy program preempts it: a poll
// held up there was held by the machine itself (an interrupt, a virtual machine's host),
// which sleeping would not help.
bool AtRealTimePriority();

}  // namespace kelvane
