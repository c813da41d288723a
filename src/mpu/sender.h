// Paced output to the MPU-401 in UART mode, and the rule for pending raw data.
#pragma once

#include <string_view>

#include "common/run_state.h"

namespace kelvane {

// The default pause after every byte, and the pause between polls of a busy interface
// (milliseconds).
inline constexpr uint32_t kBytePauseMs = 10;
// How long a busy interface is waited for before the run gives up (milliseconds).
inline constexpr uint64_t kOutputReadyLimitMs = 2000;

// One read of the status register: true when the interface can take a byte.
bool PortIsReady(RunState& run);

// Returns once the interface can take a byte; gives up after kOutputReadyLimitMs with
// "ERROR: MPU-401 not responding." (exit status 1).
void WaitOutputReady(RunState& run);

// Sends the bytes that hex message text spells, each followed by the byte pause, with echo.
void SendHexText(RunState& run, std::string_view text);

// Sends pending raw data as a message of its own, then `data` (unless empty), each
// announced as "Sending " + text + "..." and followed by the message pause.
void SendMessage(RunState& run, std::string_view data, std::string_view description);

}  // namespace kelvane
