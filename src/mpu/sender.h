// Paced output to the MPU-401 in UART mode, and the rule for pending raw data.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/run_state.h"

namespace kelvane {

// The pause a run makes before the interface's ready check and its first byte
// (milliseconds): a timed capture's first event comes that long after its start.
inline constexpr uint32_t kStartPauseMs = 10;
// The pause between polls of a busy interface (milliseconds).
inline constexpr uint32_t kBusyPollMs = 10;
// How long a busy interface is waited for before the run gives up (milliseconds).
inline constexpr uint64_t kOutputReadyLimitMs = 2000;

// One read of the status register: true when the interface can take a byte.
bool PortIsReady(RunState& run);

// Returns once the interface can take a byte; gives up after kOutputReadyLimitMs with
// "ERROR: MPU-401 not responding." (exit status 1).
void WaitOutputReady(RunState& run);

// Sends the bytes that hex message text spells, each followed by the byte pause (or the
// chunk pause, see Pauses), with echo, then ends the console line. A last high digit without its
// partner is not sent: the warning "Incomplete byte not sent: " + the digit follows.
void SendHexText(RunState& run, std::string_view text);

// Sends pending raw data as a message of its own, then `data` (unless empty), each
// announced as "Sending " + text + "..." and followed by the message pause. The whole system
// exclusive messages that pending raw data holds have their checksums checked first (see
// ChecksumMode): a wrong one is taken out of it with "WARNING: Bad checksum in F0 41 ...",
// or mended. `data`, a command's own message, is sent as it stands.
void SendMessage(RunState& run, std::string_view data, std::string_view description);

// The same for one message given as bytes, followed by the message pause. Its checksum is
// checked as pending raw data's are; `where` names it in the warning ("message 3 of
// dump.syx"), else its bytes do. A message that is not sent leaves pending raw data waiting.
void SendBytes(RunState& run, std::span<const uint8_t> bytes, std::string_view description,
               std::string_view where = {});

// The same for a message too long to hold, read a piece at a time: `next_piece` returns the
// next bytes, and an empty span at the end.
void SendBytesInPieces(RunState& run, std::string_view description,
                       const std::function<std::span<const uint8_t>()>& next_piece);

// "Pauses: 10 ms after each byte, 0 ms after each message.", with " (10 ms after every 128
// bytes of a message)" after the byte pause where chunks are counted.
std::string DescribePauses(const Pauses& pauses);
// That line, in verbose mode (not in quiet mode): at the start, and whenever they change.
void ShowPauses(RunState& run);
// Microseconds as milliseconds with at most three decimals: 320 -> "0.32", 10000 -> "10".
std::string FormatMilliseconds(uint32_t us);

}  // namespace kelvane
