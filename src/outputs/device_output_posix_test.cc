// Tests for device outputs that need no program run: terminals and open failures.
#include "outputs/device_output.h"

#include <gtest/gtest.h>

#include "common/stop.h"
#include "system/fd_io.h"
#include "testing/pseudo_terminal.h"
#include "testing/stops.h"

namespace kelvane {
namespace {

// A terminal would turn 0A into 0D 0A and keep back bytes for its line editing; MIDI data
// must reach a serial MIDI interface unchanged.
TEST(DeviceOutput, TerminalGetsEveryByteUnchanged) {
  const testing::PseudoTerminal terminal;
  if (!terminal.Made()) GTEST_SKIP() << terminal.failure();

  const std::string sent = {'\x0A', '\x0D', '\x09', '\x03', '\x7F', '\x90'};
  DeviceOutput output(terminal.path());
  for (char byte : sent) output.Put(static_cast<uint8_t>(byte));

  // Cooked, the terminal would turn the first byte, 0A, into 0D 0A.
  EXPECT_EQ(terminal.Read(sent.size()), sent);
  output.Finish();
}

TEST(DeviceOutput, OpenFailureNamesThePathAndReason) {
  const RunStop stop = testing::StopOf([] { DeviceOutput("/dev/snd/midiC99D0"); });
  EXPECT_EQ(stop.status(), kExitInterfaceFailure);
  EXPECT_EQ(stop.report(),
            "ERROR: cannot open output \"/dev/snd/midiC99D0\": No such file or directory");
}

}  // namespace
}  // namespace kelvane
