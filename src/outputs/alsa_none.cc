// A build without ALSA: its names are known but not served; the list shows the MIDI device
// files instead (the device output's own lines).
#include "outputs/alsa.h"

#include "common/stop.h"

namespace kelvane {
namespace {

[[noreturn]] void NotBuiltIn(const std::string& name) {
  throw RunStop(kExitBadUsage, "ERROR: ALSA outputs are not built in: " + name);
}

}  // namespace

bool AlsaOutputsBuiltIn() { return false; }

std::unique_ptr<ByteSink> OpenAlsaRawMidi(const std::string& name) { NotBuiltIn(name); }

std::unique_ptr<ByteSink> OpenAlsaSequencer(const std::string& address) {
  NotBuiltIn("seq:" + address);
}

std::unique_ptr<ByteSink> OpenAlsaByName(const std::string& device) {
  NotBuiltIn("midi:" + device);
}

// The device files are listed by the device output (outputs/device_output.h).
std::vector<ListedOutput> ListAlsaOutputs() { return {}; }

}  // namespace kelvane
