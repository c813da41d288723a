// Systems without a MIDI output API of their own here: "midi:" names an ALSA output where
// ALSA is built in, and no output elsewhere.
#include "outputs/midi_out.h"

#include "outputs/alsa.h"
#include "outputs/output_spec.h"

namespace kelvane {

bool MidiOutBuiltIn() { return false; }

std::unique_ptr<ByteSink> OpenMidiOut(const std::string& device, const std::string&) {
  if (AlsaOutputsBuiltIn()) return OpenAlsaByName(device);
  ThrowUnknownOutput(std::string(kMidiOutPrefix) + device);
}

std::vector<ListedOutput> ListMidiOuts() { return {}; }

}  // namespace kelvane
