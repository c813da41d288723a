// Resetting the MPU-401 into UART (pass-through) mode.
#pragma once

#include "common/run_state.h"

namespace kelvane {

// Polls for the acknowledge this often, and at most this many times finding nothing.
inline constexpr uint32_t kAcknowledgePollMs = 10;
inline constexpr int kEmptyPollLimit = 10;  // the 11th empty poll ends the wait
// A device that keeps talking ends the wait after this many other bytes.
inline constexpr int kForeignByteLimit = 64;
// Time the interface is given to settle in UART mode (milliseconds).
inline constexpr uint32_t kUartSettleMs = 100;

void ResetToUartMode(RunState& run);

}  // namespace kelvane
