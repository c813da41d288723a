// A MIDI device file (a raw MIDI port, a serial line, a named pipe) that takes each byte as
// it is sent.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
#include "outputs/listed_output.h"
#include "system/fd_io.h"

namespace kelvane {

// What a device path names, looked at with the user's rights.
enum class DevicePath {
  kCharacterDevice,     // may answer: opened for reading too where it allows
  kNamedPipe,           //
  kStandardOutputFile,  // the file on standard output, whatever it is: written after its end
};

// Ends the run unless `path` names a device file, a named pipe or standard output's file:
// "ERROR: cannot open output" with the system's reason (exit status 1) when it names nothing
// or a folder ("Is a directory"), the unknown output (exit status 2) for anything else.
DevicePath LookAtDevicePath(const std::string& path);

// Whether `path` names the file that standard output writes to.
bool IsStandardOutputFile(const std::string& path);

// The MIDI device files that can be written (/dev/snd/midiC*D*, /dev/midi*) in byte order of
// their paths, or a line saying that there are none; nothing on a system without them.
std::vector<ListedOutput> ListDeviceFiles();

class DeviceOutput : public ByteSink {
 public:
  // Opens the device for writing (a named pipe waits for its reader); a terminal is put in
  // raw mode so that no byte is changed on the way. With `with_input` (a character device)
  // it is opened for reading too where the device allows, so that what the synthesizer
  // answers can be read. A failure ends the run with an "ERROR: " line.
  // `flags` are added to the open's own (O_APPEND).
  explicit DeviceOutput(const std::string& path, bool with_input = false, int flags = 0);
  // A terminal gets its settings back, whatever ended the run.
  ~DeviceOutput() override;

  // Writes the byte at once; a failure ends the run with an "ERROR: " line.
  void Put(uint8_t byte) override;
  void Finish() override;
  std::optional<uint8_t> Receive() override;
  bool CanReceive() const override { return readable_; }

 private:
  int Close();

  std::string path_;
  UniqueFd fd_;
  struct TerminalSettings;                      // the system's own record of them
  std::unique_ptr<TerminalSettings> terminal_;  // a terminal's settings before the run
  bool readable_ = false;                       // opened for reading too
};

}  // namespace kelvane
