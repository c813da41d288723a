// Opening outputs from one table of kinds, and listing them.
#include "platform/output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/stop.h"
#include "platform/alsa_output.h"
#include "platform/device_output.h"
#include "platform/midi_file_capture.h"
#include "platform/ports.h"
#include "platform/privileges.h"
#include "platform/real_clock.h"
#include "platform/syx_capture.h"
#include "platform/virtual_clock.h"
#include "platform/virtual_mpu.h"

namespace kelvane {
namespace {

// Each kind's opener, called with the user's own rights; the I/O ports are open already.
using Opener = void (*)(Output& output, const OutputSpec& chosen);

// Bytes that reach a sink in real time, with real pauses.
void OpenLive(Output& output, std::unique_ptr<ByteSink> sink) {
  output.clock = std::make_unique<RealClock>();
  output.sink = std::move(sink);
}

void OpenIoPortsClock(Output& output, const OutputSpec&) {
  output.clock = std::make_unique<RealClock>();
}

void OpenSyxCapture(Output& output, const OutputSpec& chosen) {
  output.clock = std::make_unique<VirtualClock>();
  output.sink = std::make_unique<SyxCapture>(chosen.name);
}

void OpenMidiFile(Output& output, const OutputSpec& chosen) {
  output.clock = std::make_unique<VirtualClock>();
  output.sink = std::make_unique<MidiFileCapture>(chosen.name, *output.clock);
}

void OpenRawMidi(Output& output, const OutputSpec& chosen) {
  OpenLive(output, OpenAlsaRawMidi(chosen.name));
}

void OpenSequencer(Output& output, const OutputSpec& chosen) {
  OpenLive(output, OpenAlsaSequencer(chosen.name));
}

// A path is looked at only here, with the user's rights, so that every answer is one the
// user could have had from `ls`.
void OpenDevicePath(Output& output, const OutputSpec& chosen) {
  CheckDevicePath(chosen.name);
  OpenLive(output, std::make_unique<DeviceOutput>(chosen.name));
}

struct OutputKindRow {
  OutputKind kind;
  Opener open;
};

constexpr std::array kOutputKinds{
    OutputKindRow{OutputKind::kIoPorts, OpenIoPortsClock},
    OutputKindRow{OutputKind::kSyxCapture, OpenSyxCapture},
    OutputKindRow{OutputKind::kMidiFile, OpenMidiFile},
    OutputKindRow{OutputKind::kAlsaRawMidi, OpenRawMidi},
    OutputKindRow{OutputKind::kAlsaSequencer, OpenSequencer},
    OutputKindRow{OutputKind::kDevicePath, OpenDevicePath},
};

Opener FindOpener(OutputKind kind) {
  return std::find_if(kOutputKinds.begin(), kOutputKinds.end(),
                      [kind](const OutputKindRow& row) { return row.kind == kind; })
      ->open;
}

}  // namespace

Output OpenOutput(const OutputSpec& chosen, uint16_t port_base) {
  Output output;
  std::unique_ptr<Port> io_ports;
  // The permission ioperm gives belongs to the task and outlives the drop.
  if (chosen.kind == OutputKind::kIoPorts) io_ports = OpenIoPorts(port_base);
  DropPrivileges();
  FindOpener(chosen.kind)(output, chosen);
  output.port =
      io_ports ? std::move(io_ports) : std::make_unique<VirtualMpu>(port_base, *output.sink);
  return output;
}

std::string ListOutputs(uint16_t port_base) {
  DropPrivileges();
  std::vector<ListedOutput> outputs;
  if (IoPortsBuiltIn()) {
    char port[64];
    std::snprintf(port, sizeof port, "MPU-401 at 0x%X through the I/O ports", port_base);
    outputs.push_back({"port", port});
  }
  for (ListedOutput& output : ListAlsaOutputs()) outputs.push_back(std::move(output));
  size_t width = 0;
  for (const ListedOutput& output : outputs) width = std::max(width, output.name.size());
  std::string list = "Outputs:\n";
  for (const ListedOutput& output : outputs) {
    if (output.name.empty()) {
      list += "  " + output.description + "\n";
    } else {
      list += "  " + output.name + std::string(width + 2 - output.name.size(), ' ') +
              output.description + "\n";
    }
  }
  return list;
}

}  // namespace kelvane
