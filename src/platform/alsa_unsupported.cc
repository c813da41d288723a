// A build without ALSA: its names are known but not served, and the list shows the MIDI
// device files instead.
#include <glob.h>
#include <sys/stat.h>

#include "common/stop.h"
#include "platform/alsa_output.h"

namespace kelvane {
namespace {

// Stands in for the ALSA outputs in a build without them: both open functions end in the same bad
// usage stop, while listing searches the file system for MIDI device nodes.
[[noreturn]] void NotBuiltIn(const std::string& name) {
  throw RunStop(kExitBadUsage, "ERROR: ALSA outputs are not built in: " + name);
}

bool IsCharacterDevice(const char* path) {
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace

bool AlsaOutputsBuiltIn() { return false; }

std::unique_ptr<ByteSink> OpenAlsaRawMidi(const std::string& name) { NotBuiltIn(name); }

std::unique_ptr<ByteSink> OpenAlsaSequencer(const std::string& address) {
  // The address comes without its prefix, so it is put back: "128:0" is reported as "seq:128:0".
  NotBuiltIn("seq:" + address);
}

std::vector<ListedOutput> ListAlsaOutputs() {
  std::vector<ListedOutput> outputs;
  for (const char* pattern : {"/dev/snd/midiC*D*", "/dev/midi*"}) {
    glob_t found{};
    if (::glob(pattern, 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) {
        // A pattern can also match folders or plain files, which are no outputs.
        if (IsCharacterDevice(found.gl_pathv[i])) {
          outputs.push_back({found.gl_pathv[i], "MIDI device file"});
        }
      }
    }
    ::globfree(&found);
  }
  // The row with an empty name carries only the message, so the list is never empty.
  if (outputs.empty()) outputs.push_back({"", "No MIDI device files."});
  return outputs;
}

}  // namespace kelvane
