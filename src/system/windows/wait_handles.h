// The one wait of the program on Windows, on handles: Ctrl-C and Ctrl-Break signal an event
// that every wait watches, so a break ends any wait at once.
#pragma once

#include <cstdint>

#include "system/wait.h"

namespace kelvane {

// Waits until `handle` (an event, or null for none) is signalled or the MonotonicNs time
// `deadline_ns` has come (negative: no deadline). kStopped when a break arrives first or
// came before. The bulk of a timed wait sleeps on a high-resolution waitable timer.
WaitResult WaitForHandle(void* handle, int64_t deadline_ns);

// What the console's control handler does with Ctrl-C, Ctrl-Break and the closing of the
// console: records the break and signals the event. Returns whether it was handled.
int OnConsoleControl(unsigned long control_type);

// The event of the open input whose bytes wake WaitForInput (set while they wait unread);
// null: none is open.
void WatchInput(void* event);

// Forgets a break that arrived, so that tests of the wait can break it again.
void ClearBreakForTesting();

}  // namespace kelvane
