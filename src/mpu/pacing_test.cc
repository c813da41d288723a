// Tests for the pacing of the sender: where each pause is counted from, and that no two
// bytes leave less than the pause apart on the real clock (lower bounds only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run_state.h"
#include "mpu/registers.h"
#include "mpu/sender.h"
#include "system/real_clock.h"
#include "system/system_files.h"
#include "system/virtual_clock.h"
#include "system/wait.h"
#include "testing/memory_console.h"

namespace kelvane {
namespace {

// Clock and port that write what is done to them into one log.
class LoggingClock : public VirtualClock {
 public:
  explicit LoggingClock(std::vector<std::string>& log) : log_(log) {}
  void DelayMs(uint32_t ms) override {
    log_.push_back("pause " + std::to_string(ms));
    VirtualClock::DelayMs(ms);
  }
  void MarkHandOver() override { log_.push_back("hand-over"); }

 private:
  std::vector<std::string>& log_;
};

class LoggingPort : public Port {
 public:
  explicit LoggingPort(std::vector<std::string>& log) : log_(log) {}
  uint8_t Read(uint16_t) override { return mpu401::kInputEmpty; }  // ready
  void Write(uint16_t, uint8_t value) override { log_.push_back("write " + std::to_string(value)); }

 private:
  std::vector<std::string>& log_;
};

TEST(Pacing, EveryByteIsMarkedJustBeforeItIsWrittenAndPausedAfter) {
  std::vector<std::string> log;
  LoggingClock clock(log);
  LoggingPort port(log);
  MemoryConsole console;
  RunState run(console, SystemFiles());
  run.port = &port;
  run.clock = &clock;
  SendHexText(run, "01 02");
  const std::vector<std::string> expected = {"hand-over", "write 1", "pause 10",
                                             "hand-over", "write 2", "pause 10"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(console.out(), "..\n") << "the echo falls between the write and the pause";
}

// A device whose write takes a while (a slow serial line), stamped on the monotonic clock
// as the byte goes out; the write of one byte may be held up before that, as a thread
// preempted between the hand-over and the write is.
class SlowPort : public Port {
 public:
  SlowPort(int64_t write_ns, size_t held_byte, int64_t held_ns)
      : write_ns_(write_ns), held_byte_(held_byte), held_ns_(held_ns) {}
  uint8_t Read(uint16_t) override { return mpu401::kInputEmpty; }
  void Write(uint16_t, uint8_t) override {
    if (stamps_ns.size() == held_byte_) Spin(held_ns_);
    stamps_ns.push_back(MonotonicNs());
    Spin(write_ns_);
  }
  std::vector<int64_t> stamps_ns;

 private:
  static void Spin(int64_t ns) {
    const int64_t until_ns = MonotonicNs() + ns;
    while (MonotonicNs() < until_ns) {
    }
  }
  int64_t write_ns_;
  size_t held_byte_;
  int64_t held_ns_;
};

// A hold-up between the hand-over and the write is told from a write's usual ups and downs
// when it is longer than kPreemptedNs (a lost time slice); a shorter one (an interrupt on a
// busy machine) may bring the next byte that much closer.
TEST(Pacing, BytesLeaveAtLeastThePauseApartHoweverLongTheWriteTakes) {
  constexpr int64_t kLeastGapNs = int64_t{kBytePauseMs} * 1'000'000 - RealClock::kPreemptedNs;
  const struct {
    int64_t write_ns;
    int64_t held_ns;  // before the third byte goes out
  } cases[] = {{0, 0}, {3'000'000, 0}, {12'000'000, 0}, {0, 4'000'000}, {1'000'000, 6'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.write_ns << " ns a write, " << c.held_ns << " held");
    SlowPort port(c.write_ns, 2, c.held_ns);
    RealClock clock;
    MemoryConsole console;
    RunState run(console, SystemFiles());
    run.port = &port;
    run.clock = &clock;
    SendHexText(run, "01 02 03 04 05");
    ASSERT_EQ(port.stamps_ns.size(), 5u);
    for (size_t i = 1; i < port.stamps_ns.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(port.stamps_ns[i] - port.stamps_ns[i - 1], kLeastGapNs);
      EXPECT_GE(port.stamps_ns[i] - port.stamps_ns[i - 1], c.write_ns);
    }
  }
}

}  // namespace
}  // namespace kelvane
