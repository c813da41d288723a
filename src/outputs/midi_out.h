// A system's MIDI output devices (WinMM's on Windows), by number or by name: each complete
// message goes to the device as one message. A build without them has a stand-in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "outputs/listed_output.h"

namespace kelvane {

// The prefix of their output names: "midi:1", "midi:VirMIDI0-0".
inline constexpr std::string_view kMidiOutPrefix = "midi:";

// Whether this build has them.
bool MidiOutBuiltIn();

// Opens the device that `device` names (the text after "midi:"): its number, or its name by
// FindNamedOutput's rule (outputs/output_names.h). A failure ends the run with
// "ERROR: cannot open output "midi:DEVICE": reason" (exit status 1). The input device that
// `input` names by the same rule (--input=midi:INPUT) is opened beside it, or where `input`
// is empty the input whose name is the output's; without one the output cannot receive.
std::unique_ptr<ByteSink> OpenMidiOut(const std::string& device, const std::string& input = "");

// "midi:N" and each device's name, or a line saying that there are none.
std::vector<ListedOutput> ListMidiOuts();

}  // namespace kelvane
