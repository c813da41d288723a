// How late the kernel may wake a sleeping pause of this program.
#pragma once

namespace kelvane {

// Asks for the least lateness the system offers to timed sleeps of this thread.
void ReduceTimerSlack();

}  // namespace kelvane
