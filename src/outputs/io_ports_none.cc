// I/O port access where the platform offers none.
#include "outputs/io_ports.h"

#include <cstdio>
#include <string>

#include "common/stop.h"
#include "mpu/registers.h"

namespace kelvane {

// Stands in for port access where the platform gives none: the open that does the work throws an
// OutputFailure whatever the base, and the false returned here lets callers such as the tests skip
// beforehand.
bool IoPortsBuiltIn() { return false; }

std::unique_ptr<Port> OpenIoPorts(uint16_t base) { return OpenIoPorts(base, nullptr); }

std::unique_ptr<Port> OpenIoPorts(uint16_t base, PortAccessRequest) {
  char ports[64];
  // Only the message needs the base: 0x330 gives "0x330 and 0x331".
  std::snprintf(ports, sizeof ports, "0x%X and 0x%X", base,
                static_cast<unsigned>(mpu401::StatusAddress(base)));
  throw OutputFailure(std::string("ERROR: cannot access I/O ports ") + ports +
                      ": not supported on this platform");
}

std::string IoPortsUnreachableReason(uint16_t) { return "not supported on this platform"; }

}  // namespace kelvane
