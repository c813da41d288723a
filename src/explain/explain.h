// Reading a capture back as a script: the bytes of a .syx or any file of raw bytes, or the
// timed events of a .mid, written as the items that send exactly those bytes again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "explain/decoder.h"

namespace kelvane {

// The most bytes of raw data written on one line.
inline constexpr size_t kRawBytesPerLine = 16;

// The lines that send `bytes` as raw data, at most kRawBytesPerLine a line, the first with
// `comment` after "  // " (none when it is empty).
std::vector<std::string> RawLines(std::string_view bytes, std::string comment);

// What the explanation is of, and how.
struct ExplainRequest {
  std::string name;  // the file as given; "-" for standard input
  uint8_t device_number = 0;
  bool device_given = false;  // --device was given: the header says it
  // When a run sends its first byte (milliseconds): the pause before the interface's ready
  // check. A .mid's gaps are measured from it.
  uint64_t start_ms = 0;
};

// Writes the script for request.name to console.Out: the header (the file and its size, the
// command line to run it with), then one line per command or message. A file that cannot be
// read ends the run with its error number; a .mid or .midi that is no Standard MIDI File with
// "ERROR: Not a MIDI file: NAME" (status 1).
void ExplainFile(Console& console, const ExplainRequest& request);

// Writes the script for `bytes` (untimed, as from a .syx) to a text: for tests and the fuzzer.
std::string ExplainBytes(std::string_view bytes, const CommandDecoder& decoder,
                         std::string_view name = "bytes");

// A receive file written as a script (--receive=FILE.cfg): each message that arrives as the
// command that sends it exactly, else as data with its comment, in order, with no DELAY (the
// state, not the timing). The text goes to `file` (which writes bytes as given) a piece at a
// time, and is finished with it.
class ReceivedScript : public ByteSink {
 public:
  ReceivedScript(std::unique_ptr<ByteSink> file, const std::string& name, uint8_t device_number);
  ~ReceivedScript() override;
  void Put(uint8_t byte) override;
  void Finish() override;

 private:
  struct Writing;
  std::unique_ptr<ByteSink> file_;
  std::unique_ptr<Writing> writing_;
};

}  // namespace kelvane
