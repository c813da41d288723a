// Systems without a MIDI output API of their own here: "midi:" names no output.
#include "outputs/midi_out.h"

#include "outputs/output_spec.h"

namespace kelvane {

bool MidiOutBuiltIn() { return false; }

std::unique_ptr<ByteSink> OpenMidiOut(const std::string& device) {
  ThrowUnknownOutput(std::string(kMidiOutPrefix) + device);
}

std::vector<ListedOutput> ListMidiOuts() { return {}; }

}  // namespace kelvane
