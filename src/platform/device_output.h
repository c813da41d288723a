// A MIDI device file (a raw MIDI port, a serial line, a named pipe) that takes each byte as
// it is sent.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_sink.h"
#include "platform/fd_io.h"

namespace kelvane {

// Ends the run unless `path` names a device file or a named pipe: "ERROR: cannot open
// output" with the system's reason (exit status 1) when it names nothing, the unknown output
// (exit status 2) for anything else.
void CheckDevicePath(const std::string& path);

class DeviceOutput : public ByteSink {
 public:
  // Opens the device for writing (a named pipe waits for its reader); a terminal is put in
  // raw mode so that no byte is changed on the way. A failure ends the run with an
  // "ERROR: " line.
  explicit DeviceOutput(const std::string& path);
  // A terminal gets its settings back, whatever ended the run.
  ~DeviceOutput() override;

  // Writes the byte at once; a failure ends the run with an "ERROR: " line.
  void Put(uint8_t byte) override;
  void Finish() override;

 private:
  int Close();

  std::string path_;
  UniqueFd fd_;
  struct TerminalSettings;                      // the system's own record of them
  std::unique_ptr<TerminalSettings> terminal_;  // a terminal's settings before the run
};

}  // namespace kelvane
