// Real-time scheduling for the pauses of a live output, where the system grants it to the
// user who runs the program.
#pragma once

namespace kelvane {

// The priority asked for: above every normal program, below the kernel's own threads and
// the audio servers that ask for more.
inline constexpr int kRealTimePriority = 50;

// Longest run of processor time at real-time priority without a sleep before the kernel
// sends SIGXCPU, which ends the run as a stop (microseconds), and before it kills the
// program (the hard limit). The program sleeps in every pause, so only a loop that has run
// away comes near.
inline constexpr long kRealTimeSoftLimitUs = 5'000'000;
inline constexpr long kRealTimeHardLimitUs = 10'000'000;

// Asks for SCHED_FIFO at kRealTimePriority, or at the highest priority below it that
// RLIMIT_RTPRIO allows, with RLIMIT_RTTIME lowered first to the limits above. Only the
// user's own grant counts (RLIMIT_RTPRIO, or CAP_SYS_NICE held as that user, root): while
// the process holds the privilege of an install it asks for nothing. Returns the priority granted,
// or 0 when none is: a refusal is silent, and the run goes on at normal priority.
int RequestRealTimePriority();

// Whether the process runs at real-time priority, where no busy program preempts it: a poll
// held up there was held by the machine itself (an interrupt, a virtual machine's host),
// which sleeping would not help.
bool AtRealTimePriority();

}  // namespace kelvane
