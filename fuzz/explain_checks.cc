// The round trip of an explanation: bytes -> script -> the interpreter -> the same bytes.
#include "fuzz/explain_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "commands/interpreter.h"
#include "explain/decoder.h"
#include "explain/explain.h"
#include "mpu/sender.h"
#include "system/fd_io.h"
#include "system/system_files.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/memory_console.h"
#include "testing/simulated_mpu.h"

namespace kelvane::fuzzing {
namespace {

// Built once: the index takes a fifth of a second.
const CommandDecoder& Decoder() {
  static const CommandDecoder decoder;
  return decoder;
}

// The script's raw lines are looked up as files first: in a folder of their own, empty.
const testing::TempFolder& EmptyFolder() {
  static const testing::TempFolder folder;
  return folder;
}

std::string Shown(std::span<const uint8_t> bytes) {
  constexpr size_t kShownBytes = 64;
  std::string shown = testing::HexText(bytes.first(std::min(bytes.size(), kShownBytes)));
  return bytes.size() > kShownBytes ? shown + " ..." : shown;
}

}  // namespace

std::string ExplainAndCheck(std::span<const uint8_t> capture) {
  const std::string bytes(capture.begin(), capture.end());
  const std::string script = ExplainBytes(bytes, Decoder(), "fuzz.syx");

  const UniqueFd previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (::chdir(EmptyFolder().path().c_str()) != 0) std::abort();
  testing::RecordingClock clock;
  testing::SimulatedMpu mpu(0x330, clock);
  MemoryConsole console;
  RunState run(console, SystemFiles());
  run.port = &mpu;
  run.clock = &clock;
  run.pauses.byte_us = 0;
  run.quiet_mode = true;
  // The switches the script's run line (its second line) gives, as its user would.
  const size_t run_line = script.find('\n') + 1;
  const std::string_view switches =
      std::string_view(script).substr(run_line, script.find('\n', run_line) - run_line);
  if (switches.find(" --checksums=off ") != std::string_view::npos) {
    run.checksums = ChecksumMode::kOff;
  }
  for (size_t start = 0; start < script.size();) {
    const size_t end = script.find('\n', start);
    ProcessItem(run, std::string_view(script).substr(start, end - start));
    start = end + 1;
  }
  SendMessage(run, "", "");
  if (::fchdir(previous.get()) != 0) std::abort();

  std::string failures;
  const std::vector<uint8_t> sent = mpu.DataBytes();
  if (std::string(sent.begin(), sent.end()) != bytes) {
    failures += "explained: " + Shown(capture) + "\nsent back: " + Shown(sent) + "\n";
  }
  if (!console.err().empty()) failures += "console: " + console.err();
  if (!failures.empty()) failures += "script:\n" + script;
  return failures;
}

}  // namespace kelvane::fuzzing
