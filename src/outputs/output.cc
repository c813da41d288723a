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

// Whether an output is the file on standard output, whose console text must go elsewhere.
enum class StandardOutput {
  kNever,   // a device the system names otherwise
  kAlways,  // "-"
  kByPath,  // a path or capture that may name standard output's file
};

// The lines a kind adds to the list of outputs (--list); null: none of its own.
using Lister = std::vector<ListedOutput> (*)(uint16_t port_base);

std::vector<ListedOutput> ListIoPorts(uint16_t port_base) {
  if (!IoPortsBuiltIn()) return {};
  // Whether the ports can be had is a question of the privilege given to the program: asked
  // before it is given up, as the open does.
  const std::string unreachable = IoPortsUnreachableReason(port_base);
  char port[64];
  std::snprintf(port, sizeof port, "MPU-401 at 0x%X ", port_base);
  return {
      {"port", port + (unreachable.empty() ? "through the I/O ports" : "(" + unreachable + ")")}};
}

std::vector<ListedOutput> ListAlsa(uint16_t) { return ListAlsaOutputs(); }

// Where ALSA is built in it lists the same devices by its own names.
std::vector<ListedOutput> ListDevicePaths(uint16_t) {
  return AlsaOutputsBuiltIn() ? std::vector<ListedOutput>{} : ListDeviceFiles();
}

std::vector<ListedOutput> ListSystemMidiOuts(uint16_t) { return ListMidiOuts(); }

// Captures need no device; they are named by their ending, not listed one by one.
std::vector<ListedOutput> ListSyxCaptures(uint16_t) {
  return {{"NAME.syx", "the bytes sent, exactly"}};
}
std::vector<ListedOutput> ListMidiFileCaptures(uint16_t) {
  return {{"NAME.mid", "a Standard MIDI File, timed to the millisecond"}};
}

// Everything an output kind is, in one row: how it opens (with the privilege an install lends,
// then with the user's own rights), whether it is a capture, how its input is read, whether
// it may be standard output, and its lines in the list.
struct OutputKindRow {
  OutputKind kind;
  // What is opened while the privilege is held (the I/O ports); null: nothing.
  std::unique_ptr<Port> (*open_with_privilege)(uint16_t port_base) = nullptr;
  Opener open = nullptr;
  OutputTraits traits = {};
  StandardOutput standard_output = StandardOutput::kNever;
  Lister list = nullptr;
};

std::unique_ptr<Port> OpenTheIoPorts(uint16_t port_base) { return OpenIoPorts(port_base); }

constexpr std::array kOutputKinds{
    OutputKindRow{.kind = OutputKind::kIoPorts,
                  .open_with_privilege = OpenTheIoPorts,
                  .open = OpenIoPortsClock,
                  .traits = {.input_polled_in_pauses = true, .named_by_port = true},
                  .standard_output = StandardOutput::kNever,
                  .list = ListIoPorts},
    OutputKindRow{.kind = OutputKind::kSyxCapture,
                  .open = OpenSyxCapture,
                  .traits = {.capture = true, .input = OutputInput::kNone},
                  .standard_output = StandardOutput::kByPath,
                  .list = ListSyxCaptures},
    OutputKindRow{.kind = OutputKind::kMidiFile,
                  .open = OpenMidiFile,
                  .traits = {.capture = true, .input = OutputInput::kNone},
                  .standard_output = StandardOutput::kByPath,
                  .list = ListMidiFileCaptures},
    OutputKindRow{.kind = OutputKind::kAlsaRawMidi,
                  .open = OpenRawMidi,
                  .standard_output = StandardOutput::kNever,
                  .list = ListAlsa},  // the sequencer ports too, beside the devices they share
    OutputKindRow{.kind = OutputKind::kAlsaSequencer,
                  .open = OpenSequencer,
                  .standard_output = StandardOutput::kNever},
    OutputKindRow{.kind = OutputKind::kDevicePath,
                  .open = OpenDevicePath,
                  .traits = {.input = OutputInput::kByPath},
                  .standard_output = StandardOutput::kByPath,
                  .list = ListDevicePaths},
    OutputKindRow{.kind = OutputKind::kStandardOutput,
                  .open = OpenStandardOutput,
                  .traits = {.input = OutputInput::kNone},
                  .standard_output = StandardOutput::kAlways},
    OutputKindRow{.kind = OutputKind::kMidiOut,
                  .open = OpenSystemMidiOut,
                  .standard_output = StandardOutput::kNever,
                  .list = ListSystemMidiOuts},
};

const OutputKindRow& RowOf(OutputKind kind) {
  return *std::find_if(kOutputKinds.begin(), kOutputKinds.end(),
                       [kind](const OutputKindRow& row) { return row.kind == kind; });
}

// The lines of `outputs` after a heading: names padded to the widest plus two spaces.
std::string ListSection(const std::string& heading, const std::vector<ListedOutput>& outputs) {
  size_t width = 0;
  for (const ListedOutput& output : outputs) width = std::max(width, output.name.size());
  std::string list = heading + "\n";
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

}  // namespace

const OutputTraits& TraitsOf(OutputKind kind) { return RowOf(kind).traits; }

Output OpenOutput(const OutputSpec& chosen, uint16_t port_base) {
  const OutputKindRow& row = RowOf(chosen.kind);
  Output output;
  std::unique_ptr<Port> privileged_port;
  // The permission ioperm gives belongs to the task and outlives the drop.
  if (row.open_with_privilege) privileged_port = row.open_with_privilege(port_base);
  DropPrivileges();
  output.sink = row.open(output, chosen);
  // Only a kind that has a sink writes through a virtual interface; the I/O ports are the
  // port itself.
  if (output.sink) {
    output.port = std::make_unique<VirtualMpu>(port_base, *output.sink);
  } else {
    output.port = std::move(privileged_port);
  }
  return output;
}

bool KnownNotToReceive(const OutputSpec& chosen) {
  const OutputInput input = TraitsOf(chosen.kind).input;
  if (input != OutputInput::kByPath) return input == OutputInput::kNone;
  DropPrivileges();  // a path is looked at with the user's own rights
  try {
    return LookAtDevicePath(chosen.name) != DevicePath::kCharacterDevice;
  } catch (const RunStop&) {
    return false;  // the open says what is wrong with it
  }
}

bool IsStandardOutput(const OutputSpec& chosen) {
  switch (RowOf(chosen.kind).standard_output) {
    case StandardOutput::kNever:
      return false;
    case StandardOutput::kAlways:
      return true;
    case StandardOutput::kByPath:
      break;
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
  std::vector<ListedOutput> outputs;
  std::vector<ListedOutput> captures;
  // The I/O ports' row comes first: it asks with the privilege the run holds, then the rest
  // are listed with the user's own rights.
  for (const OutputKindRow& row : kOutputKinds) {
    if (row.list == nullptr) continue;
    std::vector<ListedOutput>& section = row.traits.capture ? captures : outputs;
    for (ListedOutput& output : row.list(port_base)) section.push_back(std::move(output));
    DropPrivileges();
  }
  return ListSection("Outputs:", outputs) + ListSection("Capture files, any name:", captures);
}

}  // namespace kelvane
