// Opening the output that KELVANE_OUTPUT or /O names, and the list of outputs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/byte_sink.h"
#include "common/clock.h"
#include "common/port.h"
#include "outputs/output_spec.h"

namespace kelvane {

// An opened output. Members are declared so that the port goes first and the clock last.
struct Output {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<ByteSink> sink;          // null for the I/O ports
  std::unique_ptr<ByteSink> receive_file;  // what the run receives (--receive); may be null
  std::unique_ptr<Port> port;
  bool real_pauses = false;  // the clock waits real time (ports, devices), not a capture's

  // Whether what the synthesizer sends can be read: at the interface's data register, or
  // from the device's own input.
  bool CanReceive() const { return sink ? sink->CanReceive() : true; }

  // Completes a capture and the receive file; a no-op for outputs that hold nothing back.
  // The receive file is completed even when the capture fails.
  void Finish() {
    try {
      if (sink) sink->Finish();
    } catch (...) {
      if (receive_file) receive_file->Finish();
      throw;
    }
    if (receive_file) receive_file->Finish();
  }
};

// What an output kind is beyond how it opens, as its row in the output table says.
// Whether an output kind has an input, as far as can be told before it is opened.
enum class OutputInput : uint8_t {
  kAsOpened,  // told by the open (a device may lack one, or have it taken)
  kNone,      // never: a capture, standard output
  kByPath,    // by what its path names: a character device may, a named pipe never
};
struct OutputTraits {
  bool capture = false;  // a file of what is sent, timed on a virtual clock: it has no input
  OutputInput input = OutputInput::kAsOpened;
  // Its input holds one byte (the interface's data register): read in every pause too, not
  // only between bytes and while an answer is waited for.
  bool input_polled_in_pauses = false;
  bool named_by_port = false;  // announced by the interface's port address, not by its name
};
const OutputTraits& TraitsOf(OutputKind kind);

// Opens the file that receives what the run hears (--receive): a .syx or a .mid capture on
// the output's clock; for a .cfg, the file that takes the script's text as given (the
// script is made from what arrives by explain's ReceivedScript). A name of another form ends the
// run with "ERROR: Invalid receive file: NAME" (exit status 2).
std::unique_ptr<ByteSink> OpenReceiveFile(const std::string& name, Clock& clock);

// Opens the output `chosen` names for an interface at `port_base`. The I/O ports are the one
// thing opened with the privilege an install may lend; the process then gives it up, and
// every other output is opened, and a device path looked at, with the user's own rights.
// A failure ends the run with an "ERROR: " line (exit status 1; 2 for a path that names
// something other than a device or named pipe).
Output OpenOutput(const OutputSpec& chosen, uint16_t port_base);

// Whether `chosen` is the file on standard output ("-", or a path or capture naming the same
// file), whose console text must then go elsewhere. A path is looked at only after any
// privilege is given up; the I/O ports and ALSA names are never standard output.
bool IsStandardOutput(const OutputSpec& chosen);

// Whether `chosen` is known to have no input before it is opened: a capture, standard
// output, or a path to a named pipe or to standard output's file (opening a pipe waits for
// its reader, so a run that must listen is refused before it). A path is looked at with the
// user's own rights; one the open would refuse is left to the open to report.
bool KnownNotToReceive(const OutputSpec& chosen);

// The list of outputs that can be written, one line each after the line "Outputs:": the
// name as KELVANE_OUTPUT takes it, padded to the widest name plus two spaces, then what it
// is. Gives up any privilege first, so that the list shows what the user may reach.
std::string ListOutputs(uint16_t port_base);

}  // namespace kelvane
