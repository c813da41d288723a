// Opening outputs from one table of kinds, and listing them.
#include "outputs/output.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/stop.h"
#include "mpu/virtual_mpu.h"
#include "outputs/alsa.h"
#include "outputs/device_output.h"
#include "outputs/io_ports.h"
#include "outputs/midi_file_capture.h"
#include "outputs/midi_out.h"
#include "outputs/syx_capture.h"
#include "system/privileges.h"
#include "system/real_clock.h"
#include "system/virtual_clock.h"

namespace kelvane {
namespace {

// Each kind's opener, called with the user's own rights: sets the clock and gives the sink
// the bytes go to, or none for the I/O ports, which are open already.
using Opener = std::unique_ptr<ByteSink> (*)(Output& output, const OutputSpec& chosen);

// Bytes that reach a sink in real time, with real pauses.
std::unique_ptr<ByteSink> OpenLive(Output& output, std::unique_ptr<ByteSink> sink) {
  output.clock = std::make_unique<RealClock>();
  output.real_pauses = true;
  return sink;
}

std::unique_ptr<ByteSink> OpenIoPortsClock(Output& output, const OutputSpec&) {
  return OpenLive(output, nullptr);
}

std::unique_ptr<ByteSink> OpenSyxCapture(Output& output, const OutputSpec& chosen) {
  output.clock = std::make_unique<VirtualClock>();
  return std::make_unique<SyxCapture>(chosen.name);
}

std::unique_ptr<ByteSink> OpenMidiFile(Output& output, const OutputSpec& chosen) {
  output.clock = std::make_unique<VirtualClock>();
  return std::make_unique<MidiFileCapture>(chosen.name, *output.clock);
}

std::unique_ptr<ByteSink> OpenRawMidi(Output& output, const OutputSpec& chosen) {
  return OpenLive(output, OpenAlsaRawMidi(chosen.name));
}

std::unique_ptr<ByteSink> OpenSequencer(Output& output, const OutputSpec& chosen) {
  return OpenLive(output, OpenAlsaSequencer(chosen.name));
}

// A path is looked at only here, with the user's rights, so that every answer is one the
// user could have had from `ls`. A path to standard output's file is standard output.
std::unique_ptr<ByteSink> OpenDevicePath(Output& output, const OutputSpec& chosen) {
  switch (LookAtDevicePath(chosen.name)) {
    case DevicePath::kStandardOutputFile:
      return OpenLive(output, std::make_unique<DeviceOutput>(chosen.name, false, O_APPEND));
    case DevicePath::kCharacterDevice:
      return OpenLive(output, std::make_unique<DeviceOutput>(chosen.name, true));
    case DevicePath::kNamedPipe:
      break;
  }
  return OpenLive(output, std::make_unique<DeviceOutput>(chosen.name, false));
}

// Whatever standard output is (a pipe, a terminal, a file the shell opened with > or >>),
// the bytes go after what it holds.
std::unique_ptr<ByteSink> OpenStandardOutput(Output& output, const OutputSpec& chosen) {
  return OpenLive(output, std::make_unique<DeviceOutput>(chosen.name, false, O_APPEND));
}

std::unique_ptr<ByteSink> OpenSystemMidiOut(Output& output, const OutputSpec& chosen) {
  return OpenLive(output, OpenMidiOut(chosen.name, chosen.input));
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
    OutputKindRow{OutputKind::kStandardOutput, OpenStandardOutput},
    OutputKindRow{OutputKind::kMidiOut, OpenSystemMidiOut},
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
  output.sink = FindOpener(chosen.kind)(output, chosen);
  // Only a kind that has a sink writes through a virtual interface; the I/O ports are the
  // port itself.
  if (output.sink) {
    output.port = std::make_unique<VirtualMpu>(port_base, *output.sink);
  } else {
    output.port = std::move(io_ports);
  }
  return output;
}

bool IsStandardOutput(const OutputSpec& chosen) {
  if (chosen.kind == OutputKind::kStandardOutput) return true;
  if (chosen.kind == OutputKind::kIoPorts || chosen.kind == OutputKind::kAlsaRawMidi ||
      chosen.kind == OutputKind::kAlsaSequencer || chosen.kind == OutputKind::kMidiOut) {
    return false;
  }
  DropPrivileges();  // a path is looked at with the user's own rights
  return IsStandardOutputFile(chosen.name);
}

// A capture of what the run hears. It is not the output: its failures name it as the receive
// file, and no advice to choose another output follows them.
std::unique_ptr<ByteSink> OpenReceiveFile(const std::string& name, Clock& clock) {
  CheckReceiveFileName(name);
  if (IsScriptReceiveFile(name) || ParseOutputSpec(name).kind == OutputKind::kSyxCapture) {
    return std::make_unique<SyxCapture>(name, FileRole::kReceiveFile);
  }
  return std::make_unique<MidiFileCapture>(name, clock, FileRole::kReceiveFile);
}

std::string ListOutputs(uint16_t port_base) {
  // Whether the ports can be had is a question of the privilege given to the program.
  const std::string unreachable = IoPortsBuiltIn() ? IoPortsUnreachableReason(port_base) : "";
  DropPrivileges();
  std::vector<ListedOutput> outputs;
  if (IoPortsBuiltIn()) {
    char port[64];
    std::snprintf(port, sizeof port, "MPU-401 at 0x%X ", port_base);
    outputs.push_back(
        {"port", port + (unreachable.empty() ? "through the I/O ports" : "(" + unreachable + ")")});
  }
  // A system with MIDI output devices of its own (Windows) has no ALSA nor device files.
  for (ListedOutput& output : MidiOutBuiltIn() ? ListMidiOuts() : ListAlsaOutputs()) {
    outputs.push_back(std::move(output));
  }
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
  // Captures need no device; they are named by their ending, not listed one by one.
  list +=
      "Capture files, any name:\n"
      "  NAME.syx  the bytes sent, exactly\n"
      "  NAME.mid  a Standard MIDI File, timed to the millisecond\n";
  return list;
}

}  // namespace kelvane
