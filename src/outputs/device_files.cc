// The MIDI device files that the list of outputs shows: portable file-system rules, for every
// system that has device files.
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <tuple>

#include "outputs/device_output.h"

namespace kelvane {
namespace {

// The character devices in `folder` whose names begin with `prefix` and, when `also` is not
// empty, hold it after the prefix ("midiC*D*"), in byte order of their names.
std::vector<std::string> DeviceFiles(const char* folder, std::string_view prefix,
                                     std::string_view also) {
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    if (!also.empty() && name.find(also, prefix.size()) == std::string::npos) continue;
    std::error_code ignored;
    if (std::filesystem::is_character_file(entry->path(), ignored)) {
      found.push_back(std::string(folder) + "/" + name);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<ListedOutput> ListDeviceFiles() {
  std::vector<ListedOutput> outputs;
  for (const auto& [folder, prefix, also] :
       {std::tuple{"/dev/snd", "midiC", "D"}, std::tuple{"/dev", "midi", ""}}) {
    for (std::string& path : DeviceFiles(folder, prefix, also)) {
      outputs.push_back({std::move(path), "MIDI device file"});
    }
  }
  if (outputs.empty()) outputs.push_back({"", "No MIDI device files."});
  return outputs;
}

}  // namespace kelvane
