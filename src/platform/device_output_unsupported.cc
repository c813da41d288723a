// Device files where the system's own device output is not written yet: none is known.
#include "platform/device_output.h"

#include "common/stop.h"
#include "common/text.h"

namespace kelvane {

DeviceOutput::DeviceOutput(const std::string& path, bool, int) : path_(path) {
  // Even a device or pipe that LookAtDevicePath accepted is refused here, so no DeviceOutput ever
  // exists.
  throw RunStop(kExitInterfaceFailure, "ERROR: cannot open output \"" + Printable(path_) +
                                           "\": device files are not supported on this platform");
}

DeviceOutput::~DeviceOutput() = default;

// Since construction always throws, this and the overrides below only give the class its required
// definitions.
void DeviceOutput::Put(uint8_t) {}

void DeviceOutput::Finish() {}

std::optional<uint8_t> DeviceOutput::Receive() { return std::nullopt; }

}  // namespace kelvane
