// Where the bytes written to a virtual interface's data register end up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/stop.h"

namespace kelvane {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes one byte sent to the synthesizer; a failure ends the run (RunStop).
  virtual void Put(uint8_t byte) = 0;
  // Writes out whatever is held back and completes the file; a failure ends the run.
  // Called at the end of every run that opened the output, also after an early stop.
  virtual void Finish() = 0;

  // The input of an output that has one (the same device's receiving side): the next byte
  // received, without waiting; none when nothing is waiting or there is no input. A failure
  // ends the run.
  virtual std::optional<uint8_t> Receive() { return std::nullopt; }
  // Whether this output has an input at all.
  virtual bool CanReceive() const { return false; }

  // For verbose mode, at the end of the run: a line saying how long the output held the run
  // up beyond its pauses (a sequencer client reading slowly), or nothing.
  virtual std::string WaitNote() const { return {}; }

  // After Finish, for the verbose mode: a line that says how a file meant to be replaced was
  // written in its place instead, when that was so; empty otherwise.
  virtual std::string InPlaceNote() const { return {}; }
};

// What a file that a sink writes is to the run: its output, or the file that receives what
// the run hears (--receive). Failures name the file so; only the output's points the way to
// another output.
enum class FileRole { kOutput, kReceiveFile };

// The stop for a sink that failed: "ERROR: cannot WHAT output "PATH": reason" (or "receive
// file" for that role), exit status 1.
RunStop OutputError(const char* what, const std::string& path, int error_number,
                    FileRole role = FileRole::kOutput);
// The note of a file written in place because the rename over its name failed:
// "Output "PATH" written in place: its temporary file could not be renamed over it (reason)."
std::string RenameFailedNote(const std::string& path, int error_number,
                             FileRole role = FileRole::kOutput);
// Same, with a reason of the program's own.
RunStop OutputError(const char* what, const std::string& path, const char* reason,
                    FileRole role = FileRole::kOutput);

}  // namespace kelvane
