// Device files where the system's own device output is not written yet: none is known.
#include "outputs/device_output.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/stop.h"
#include "common/text.h"
#include "outputs/output_spec.h"

namespace kelvane {

// The status call follows symbolic links, so a link is judged by its target. ThrowUnknownOutput
// must not return, since no value follows it.
DevicePath LookAtDevicePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) throw OutputError("open", path, error.value());
  if (std::filesystem::is_directory(status)) throw OutputError("open", path, EISDIR);
  if (std::filesystem::is_character_file(status)) return DevicePath::kCharacterDevice;
  if (std::filesystem::is_fifo(status)) return DevicePath::kNamedPipe;
  ThrowUnknownOutput(path);
}

// Always false here, which matches LookAtDevicePath above never giving kStandardOutputFile.
bool IsStandardOutputFile(const std::string&) { return false; }

// Empty, but it must be complete before the constructor and destructor, where unique_ptr may have
// to delete it.
struct DeviceOutput::TerminalSettings {};

// Throws on every path, so no DeviceOutput ever exists here and the members below serve only to
// complete the class.
DeviceOutput::DeviceOutput(const std::string& path, bool, int) : path_(path) {
  throw RunStop(kExitInterfaceFailure, "ERROR: cannot open output \"" + Printable(path_) +
                                           "\": device files are not supported on this platform");
}

DeviceOutput::~DeviceOutput() = default;

void DeviceOutput::Put(uint8_t) {}

void DeviceOutput::Finish() {}

std::optional<uint8_t> DeviceOutput::Receive() { return std::nullopt; }

}  // namespace kelvane
