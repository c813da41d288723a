// The choice of output (KELVANE_OUTPUT) and everything that stands behind the registers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_sink.h"
#include "platform/clock.h"
#include "platform/port.h"

namespace kelvane {

enum class OutputKind {
  kIoPorts,     // unset, empty or "port": the MPU-401 itself
  kSyxCapture,  // "*.syx": the bytes sent, as they are
  kMidiFile,    // "*.mid", "*.midi": a Standard MIDI File timed on the capture's clock
  kDevice,      // a character device or named pipe, or "hw:C,D": bytes in real time
};

// Tells which output `value` names; an unknown value ends the run with
// "ERROR: Unknown output: " + value (exit status 2).
OutputKind ClassifyOutput(std::string_view value);

// An opened output. Members are declared so that the port goes first and the clock last.
struct Output {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<ByteSink> sink;  // null for the I/O ports
  std::unique_ptr<Port> port;

  // Completes a capture; a no-op for outputs that hold nothing back.
  void Finish() {
    if (sink) sink->Finish();
  }
};

// Opens the output that `value` names for an interface at `port_base`; a failure ends the
// run with an "ERROR: " line (exit status 1).
Output OpenOutput(std::string_view value, uint16_t port_base);

}  // namespace kelvane
