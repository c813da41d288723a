// One run of the program: start-up, switches, the item pass and the final flush.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "outputs/output.h"

namespace kelvane {

// The environment variables the program reads.
struct Environment {
  std::optional<std::string> mpu;      // MPU: hex base address
  std::optional<std::string> blaster;  // BLASTER: its P field gives the base address
  std::optional<std::string> output;   // KELVANE_OUTPUT: where the bytes go
  // KELVANE_BYTE_PAUSE and KELVANE_MESSAGE_PAUSE: milliseconds, when no switch sets them
  std::optional<std::string> byte_pause;
  std::optional<std::string> message_pause;
  // KELVANE_CHUNK (bytes) and KELVANE_CHUNK_PAUSE (milliseconds), likewise
  std::optional<std::string> chunk;
  std::optional<std::string> chunk_pause;
  std::optional<std::string> real_time;  // KELVANE_REALTIME: "0" turns real-time priority off
  std::optional<std::string> device;  // KELVANE_DEVICE: the device number, when no switch sets it
  std::optional<std::string> wait;    // KELVANE_WAIT: seconds to wait for the output (--wait)
  // KELVANE_CHECKSUMS: check, fix or off, when no switch sets it
  std::optional<std::string> checksums;
  std::optional<std::string> whole_mid;  // KELVANE_WHOLE_MID: "1" sends .mid items whole
};

using OutputOpener = std::function<Output(const OutputSpec& chosen, uint16_t port_base)>;

// The base address from MPU, else from BLASTER's P field, else 0x330.
uint16_t PortBaseFromEnvironment(const Environment& environment);

// Runs the program on `arguments` (argument 0 is the program's path) and returns the exit
// status. Everything reaches the console and the opened output; nothing is thrown but
// std::bad_alloc from before the run (RunKelvane reports its own).
int RunKelvane(const std::vector<std::string>& arguments, const Environment& environment,
               Console& console, const OutputOpener& open_output);

// Writes "ERROR: out of memory" and returns its exit status (1).
int ReportOutOfMemory(Console& console);

}  // namespace kelvane
