// Paced output to the MPU-401 in UART mode, and the rule for pending raw data.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "common/run_state.h"

namespace kelvane {

// The pause between polls of a busy interface (milliseconds).
inline constexpr uint32_t kBusyPollMs = 10;
// How long a busy interface is waited for before the run gives up (milliseconds).
inline constexpr uint64_t kOutputReadyLimitMs = 2000;

// One read of the status register: true when the interface can take a byte.
bool PortIsReady(RunState& run);

// Returns once the interface can take a byte; gives up after kOutputReadyLimitMs with
// "ERROR: MPU-401 not responding." (exit status 1).
void WaitOutputReady(RunState& run);

// Sends the bytes that hex message text spells, each followed by the byte pause, with echo, then
// ends the console line. A last high digit without its partner is not sent: the warning
// "Incomplete byte not sent: " + the digit follows.
void SendHexText(RunState& run, std::string_view text);

// Sends pending raw data as a message of its own, then `data` (unless empty), each
// announced as "Sending " + text + "..." and followed by the message pause.
void SendMessage(RunState& run, std::string_view data, std::string_view description);

// The same for a message given as bytes, followed by the message pause.
void SendBytes(RunState& run, std::span<const uint8_t> bytes, std::string_view description);

// The same for a message too long to hold, read a piece at a time: `next_piece` returns the
// next bytes, and an empty span at the end.
void SendBytesInPieces(RunState& run, std::string_view description,
                       const std::function<std::span<const uint8_t>()>& next_piece);

}  // namespace kelvane
