// Tests for device outputs that need no program run: terminals and open failures.
#include "platform/device_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "common/stop.h"
#include "platform/fd_io.h"
#include "testing/stops.h"

namespace kelvane {
namespace {

// A terminal would turn 0A into 0D 0A and keep back bytes for its line editing; MIDI data
// must reach a serial MIDI interface unchanged.
TEST(DeviceOutput, TerminalGetsEveryByteUnchanged) {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_TRUE(master.valid());
  ASSERT_EQ(::grantpt(master.get()), 0);
  ASSERT_EQ(::unlockpt(master.get()), 0);
  const std::string terminal = ::ptsname(master.get());

  const std::string sent = {'\x0A', '\x0D', '\x09', '\x03', '\x7F', '\x90'};
  DeviceOutput output(terminal);
  for (char byte : sent) output.Put(static_cast<uint8_t>(byte));

  std::string received;
  while (received.size() < sent.size()) {
    char buffer[16];
    ssize_t count = ::read(master.get(), buffer, sent.size() - received.size());
    ASSERT_GT(count, 0);
    received.append(buffer, static_cast<size_t>(count));
  }
  EXPECT_EQ(received, sent);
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
