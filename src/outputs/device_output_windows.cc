// Device files on Windows: MIDI goes out through the WinMM outputs (midi:N); a serial port
// (\\.\COM3) is refused with a clear reason rather than driven at an unknown line speed.
#include "outputs/device_output.h"

#include "common/stop.h"

namespace kelvane {

DevicePath LookAtDevicePath(const std::string& path) {
  throw RunStop(kExitInterfaceFailure,
                "ERROR: cannot open output \"" + path +
                    "\": device files are not supported on Windows; use midi:N (see --list)");
}

struct DeviceOutput::TerminalSettings {};

bool IsStandardOutputFile(const std::string&) { return false; }

// The MIDI devices are WinMM's (midi:N), listed by their own row.
std::vector<ListedOutput> ListDeviceFiles() { return {}; }

DeviceOutput::DeviceOutput(const std::string& path, bool, int) : path_(path) {
  LookAtDevicePath(path);
}

std::optional<uint8_t> DeviceOutput::Receive() { return std::nullopt; }

DeviceOutput::~DeviceOutput() = default;

void DeviceOutput::Put(uint8_t) {}

void DeviceOutput::Finish() {}

int DeviceOutput::Close() { return 0; }

}  // namespace kelvane
