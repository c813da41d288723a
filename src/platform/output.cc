// Opening the output that KELVANE_OUTPUT names.
#include "platform/output.h"

#include "common/stop.h"
#include "common/text.h"
#include "platform/device_output.h"
#include "platform/midi_file_capture.h"
#include "platform/ports.h"
#include "platform/privileges.h"
#include "platform/real_clock.h"
#include "platform/syx_capture.h"
#include "platform/virtual_mpu.h"

namespace kelvane {

OutputKind ClassifyOutput(std::string_view value) {
  if (value.empty() || EqualsIgnoringCase(value, "port")) return OutputKind::kIoPorts;
  if (EndsWithIgnoringCase(value, ".syx")) return OutputKind::kSyxCapture;
  if (EndsWithIgnoringCase(value, ".mid") || EndsWithIgnoringCase(value, ".midi")) {
    return OutputKind::kMidiFile;
  }
  if (AlsaRawMidiPath(value) || IsDeviceFile(std::string(value))) return OutputKind::kDevice;
  throw RunStop(kExitBadUsage, "ERROR: Unknown output: " + std::string(value));
}

Output OpenOutput(std::string_view value, uint16_t port_base) {
  const OutputKind kind = ClassifyOutput(value);
  if (kind != OutputKind::kIoPorts) DropPrivileges();  // the ports drop once they are open
  Output output;
  switch (kind) {
    case OutputKind::kIoPorts:
      output.clock = std::make_unique<RealClock>();
      output.port = OpenIoPorts(port_base);
      break;
    case OutputKind::kSyxCapture:
      output.clock = std::make_unique<VirtualClock>();
      output.sink = std::make_unique<SyxCapture>(std::string(value));
      output.port = std::make_unique<VirtualMpu>(port_base, *output.sink);
      break;
    case OutputKind::kMidiFile:
      output.clock = std::make_unique<VirtualClock>();
      output.sink = std::make_unique<MidiFileCapture>(std::string(value), *output.clock);
      output.port = std::make_unique<VirtualMpu>(port_base, *output.sink);
      break;
    case OutputKind::kDevice:
      output.clock = std::make_unique<RealClock>();
      output.sink =
          std::make_unique<DeviceOutput>(AlsaRawMidiPath(value).value_or(std::string(value)));
      output.port = std::make_unique<VirtualMpu>(port_base, *output.sink);
      break;
  }
  return output;
}

}  // namespace kelvane
