// The error report shared by every sink that writes to a file or device.
#include "common/byte_sink.h"

#include "common/text.h"

namespace kelvane {

RunStop OutputError(const char* what, const std::string& path, int error_number, FileRole role) {
  return OutputError(what, path, ErrorReason(error_number).c_str(), role);
}

std::string RenameFailedNote(const std::string& path, int error_number, FileRole role) {
  return std::string(role == FileRole::kOutput ? "Output \"" : "Receive file \"") +
         Printable(path) +
         "\" written in place: its temporary file could not be renamed over it (" +
         ErrorReason(error_number) + ").";
}

RunStop OutputError(const char* what, const std::string& path, const char* reason, FileRole role) {
  const bool output = role == FileRole::kOutput;
  std::string report = std::string("ERROR: cannot ") + what +
                       (output ? " output \"" : " receive file \"") + Printable(path) +
                       "\": " + reason;
  return output ? OutputFailure(std::move(report))
                : RunStop(kExitInterfaceFailure, std::move(report));
}

}  // namespace kelvane
