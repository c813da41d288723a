// Tests for telling which output KELVANE_OUTPUT names.
#include "platform/output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "common/stop.h"
#include "platform/device_output.h"

namespace kelvane {
namespace {

// Checks ClassifyOutput against names and real file system entries, and AlsaRawMidiPath against
// names alone. A named pipe and /dev/null must count as devices, while a regular file, a folder
// and a missing path must stop the run. The temporary entries carry the process id, so that runs
// side by side do not collide.
TEST(ClassifyOutput, KnownKinds) {
  const std::string fifo = ::testing::TempDir() + "classify_" + std::to_string(::getpid());
  // An entry already at this path makes mkfifo fail and ends the test here, before the table is
  // tried.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string value;
    OutputKind kind;
  } kCases[] = {
      {"", OutputKind::kIoPorts},
      {"Port", OutputKind::kIoPorts},
      {"setup.SYX", OutputKind::kSyxCapture},
      {"setup.mid", OutputKind::kMidiFile},
      {"/no/such/folder/SETUP.MIDI", OutputKind::kMidiFile},
      {"hw:1,0", OutputKind::kDevice},
      {"hw:12,3", OutputKind::kDevice},
      {"/dev/null", OutputKind::kDevice},
      {fifo, OutputKind::kDevice},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ClassifyOutput(c.value), c.kind);
  }
  ::unlink(fifo.c_str());
}

TEST(ClassifyOutput, AnythingElseIsUnknown) {
  // This is the same path the test above gives its pipe, so that one must be unlinked first:
  // opening a leftover pipe for writing would wait for a reader.
  const std::string regular = ::testing::TempDir() + "classify_" + std::to_string(::getpid());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // loop.
  std::ofstream(regular) << "text";
  const std::vector<std::string> kValues = {
      regular,  "/no/such/device",  "/dev",    "setup.mid.txt", "hw:1",
      "hw:a,0", "hw:1,0,0",         "hw:-1,0", "hw:+1,0",       "hw: 1,0",
      "hw:1,",  "hw:99999999999,0", "HW:1,0"};
  for (const std::string& value : kValues) {
    SCOPED_TRACE(value);
    try {
      ClassifyOutput(value);
      ADD_FAILURE() << "classified";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), kExitBadUsage);
      EXPECT_EQ(stop.report(), "ERROR: Unknown output: " + value);
    }
  }
  ::unlink(regular.c_str());
}

// The numbers are written anew without leading zeros, so "hw:01,00" gives the same path as
// "hw:1,0". A device path passed in gives no value.
TEST(AlsaRawMidiPath, CardAndDeviceNumbers) {
  EXPECT_EQ(AlsaRawMidiPath("hw:1,0"), "/dev/snd/midiC1D0");
  EXPECT_EQ(AlsaRawMidiPath("hw:10,2"), "/dev/snd/midiC10D2");
  EXPECT_EQ(AlsaRawMidiPath("hw:01,00"), "/dev/snd/midiC1D0");
  EXPECT_EQ(AlsaRawMidiPath("/dev/snd/midiC1D0"), std::nullopt);
}

}  // namespace
}  // namespace kelvane
