// The WinMM MIDI output behind a small table of the midiOut* calls it makes, so that tests
// can stand in for the system's devices and drivers.
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <memory>
#include <string>
#include <vector>

#include "outputs/midi_out.h"

namespace kelvane {

struct MidiOutCalls {
  decltype(&midiOutGetNumDevs) get_num_devs;
  decltype(&midiOutGetDevCapsW) get_dev_caps;
  decltype(&midiOutGetErrorTextW) get_error_text;
  decltype(&midiOutOpen) open;
  decltype(&midiOutShortMsg) short_msg;
  decltype(&midiOutPrepareHeader) prepare_header;
  decltype(&midiOutLongMsg) long_msg;
  decltype(&midiOutUnprepareHeader) unprepare_header;
  decltype(&midiOutClose) close;
  // The input of the same name, beside the output.
  decltype(&midiInGetNumDevs) in_get_num_devs;
  decltype(&midiInGetDevCapsW) in_get_dev_caps;
  decltype(&midiInOpen) in_open;
  decltype(&midiInPrepareHeader) in_prepare_header;
  decltype(&midiInAddBuffer) in_add_buffer;
  decltype(&midiInStart) in_start;
  decltype(&midiInReset) in_reset;
  decltype(&midiInUnprepareHeader) in_unprepare_header;
  decltype(&midiInClose) in_close;
};

// The system's own.
extern const MidiOutCalls kWinmmCalls;

// The device number `device` stands for among `names`, by FindNamedOutput's rule (repeated
// names numbered "NAME #2" as the list shows them); -1 for none. A part that several names
// hold ends the run (exit status 2).
int FindMidiOutDevice(const std::string& device, const std::vector<std::string>& names);

// OpenMidiOut and ListMidiOuts through `calls`. The list ends with the inputs that go with
// no output, each as the --input that names it.
std::unique_ptr<ByteSink> OpenMidiOutWith(const MidiOutCalls& calls, const std::string& device,
                                          const std::string& input = "");
std::vector<ListedOutput> ListMidiOutsWith(const MidiOutCalls& calls);

}  // namespace kelvane
