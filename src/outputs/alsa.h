// ALSA outputs: raw MIDI devices and sequencer ports through libasound, and the list of
// those that can be written. A build without ALSA has a stand-in that says so.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "outputs/listed_output.h"

namespace kelvane {

// Whether this build has the ALSA outputs.
bool AlsaOutputsBuiltIn();

// Opens the raw MIDI device `name` ("hw:1,0", "hw:CARD=UM1,DEV=0") so that each write
// returns once the byte before it has left the driver's buffer, and never waits outside the
// one wait (a device another program holds: "Device or resource busy" at once). A failure
// ends the run with
// "ERROR: cannot open output "NAME": reason" (exit status 1).
std::unique_ptr<ByteSink> OpenAlsaRawMidi(const std::string& name);

// Makes the sequencer client "Kelvane" with one output port connected to `address`
// ("128:0", "20", a client name or its beginning: an exact name wins, a beginning that
// several clients share ends the run as FindNamedOutput's ambiguous names do); each complete MIDI
// message sent goes out as one event at once. A failure ends the run as for the raw MIDI devices;
// the error names the output as "seq:" + address.
std::unique_ptr<ByteSink> OpenAlsaSequencer(const std::string& address);

// Opens the raw MIDI device or sequencer port whose listed name `device` (the text after
// "midi:") names, by FindNamedOutput's rule (outputs/output_names.h), over the list
// ListAlsaOutputs shows; where a device is both, its raw MIDI device. A name that names none
// ends the run with "ERROR: cannot open output "midi:DEVICE": no such MIDI output (see
// --list)" (exit status 1), one that several names hold as FindNamedOutput says (status 2).
std::unique_ptr<ByteSink> OpenAlsaByName(const std::string& device);

// The raw MIDI devices and sequencer ports that can be written as "midi:N" and
// "NAME  (hw:C,D[,S], seq:C:P)": the raw devices first in list order, then the sequencer
// ports that have no raw device; repeated names numbered. Lines of their own say where there
// are no raw devices, no sequencer or no sequencer ports.
std::vector<ListedOutput> ListAlsaOutputs();

}  // namespace kelvane
