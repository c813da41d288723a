// Waiting for an output: one that appears after some looks, one that never does, a break in
// the wait, and the failures that are not waited for.
#include "outputs/output_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "common/stop.h"
#include "system/wait.h"

namespace kelvane {
namespace {

const OutputSpec kMidi{OutputKind::kMidiOut, "UM-ONE"};

// A stand-in output that is not there for its first `absent` looks.
struct Appearing {
  explicit Appearing(int absent_looks) : absent(absent_looks) {}
  int absent;
  int looks = 0;
  std::vector<int64_t> look_ns;
  Output Open() {
    look_ns.push_back(MonotonicNs());
    if (looks++ < absent) {
      throw OutputError("open", "midi:UM-ONE", "no such MIDI output (see --list)");
    }
    return Output{};
  }
};

TEST(OutputWait, GoesOnOnceTheOutputAppearsLookingAtLeastEvery100Ms) {
  Appearing output(3);
  std::vector<std::string> said;
  OpenWhenThere(
      kMidi, "midi:UM-ONE", 30, [&] { return output.Open(); },
      [&](const std::string& line) { said.push_back(line); });
  EXPECT_EQ(output.looks, 4);
  EXPECT_EQ(said, (std::vector<std::string>{"Waiting up to 30 s for midi:UM-ONE..."}));
  // Looked for again after a pause each time, never flat out.
  for (size_t i = 1; i < output.look_ns.size(); ++i) {
    EXPECT_GE(output.look_ns[i] - output.look_ns[i - 1], kOutputLookNs - 1'000'000);
  }
}

TEST(OutputWait, OneThatNeverComesEndsTheRunWithTheLastFailureWithinTheTime) {
  Appearing output(1000);
  std::vector<std::string> said;
  const int64_t start_ns = MonotonicNs();
  try {
    OpenWhenThere(
        kMidi, "midi:UM-ONE", 1, [&] { return output.Open(); },
        [&](const std::string& line) { said.push_back(line); });
    FAIL() << "opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), kExitInterfaceFailure);
    EXPECT_TRUE(stop.output_failed());
    EXPECT_EQ(stop.report(),
              "ERROR: cannot open output \"midi:UM-ONE\": no such MIDI output (see --list) "
              "within 1 s");
  }
  EXPECT_GE(MonotonicNs() - start_ns, 1'000'000'000);
  EXPECT_GE(output.looks, 5);  // at least every 100 ms, give or take a loaded machine
  EXPECT_EQ(said.size(), 1u);
}

TEST(OutputWait, NotWaitedForWithoutTheSwitchOrForWhatCannotAppear) {
  const struct {
    OutputSpec chosen;
    uint32_t wait_s;
  } cases[] = {
      {kMidi, 0},
      {{OutputKind::kSyxCapture, "out.syx"}, 30},
      {{OutputKind::kIoPorts, ""}, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.name);
    Appearing output(1);
    std::vector<std::string> said;
    EXPECT_THROW(OpenWhenThere(
                     c.chosen, "x", c.wait_s, [&] { return output.Open(); },
                     [&](const std::string& line) { said.push_back(line); }),
                 RunStop);
    EXPECT_EQ(output.looks, 1);
    EXPECT_TRUE(said.empty());
  }
  // A name that names several outputs is no output that is not there yet.
  int looks = 0;
  try {
    OpenWhenThere(
        kMidi, "midi:UM", 30,
        [&]() -> Output {
          ++looks;
          throw RunStop(kExitBadUsage, "ERROR: midi:UM names 2 outputs: ...");
        },
        [](const std::string&) {});
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), kExitBadUsage);
  }
  EXPECT_EQ(looks, 1);
}

// In a child of its own: the stop signals' handlers stay with the process.
TEST(OutputWait, ABreakEndsTheWait) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    InstallBreakHandlers();
    ::raise(SIGINT);  // blocked until the wait lets it in
    Appearing output(1000);
    try {
      OpenWhenThere(
          kMidi, "midi:UM-ONE", 30, [&] { return output.Open(); }, [](const std::string&) {});
    } catch (const RunStop& stop) {
      ::_exit(stop.status() == kExitUserBreak && output.looks == 1 ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kelvane
