// Direct access to the MPU-401's I/O ports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/port.h"

namespace kelvane {

// Gains access to exactly `base` and `base` + 1. When that cannot be had, ends the run with
// a line "ERROR: ..." naming both ports and the system's reason (exit status 1). The
// privilege that access needs is the caller's to give up.
std::unique_ptr<Port> OpenIoPorts(uint16_t base);

// What OpenIoPorts asks the system for: access to `count` ports from `base`. Returns 0, or
// the errno of the refusal.
using PortAccessRequest = int (*)(uint16_t base, unsigned count);
// OpenIoPorts, asking through `request` (a test's stand-in watches what is asked for).
std::unique_ptr<Port> OpenIoPorts(uint16_t base, PortAccessRequest request);

// Whether this build can reach I/O ports at all, for the list of outputs.
bool IoPortsBuiltIn();

// Why this run could not reach the ports at `base` and `base` + 1 ("needs root or
// CAP_SYS_RAWIO"), or "" when it could: asked for with the privilege the run holds now, and
// given back at once.
std::string IoPortsUnreachableReason(uint16_t base);

}  // namespace kelvane
