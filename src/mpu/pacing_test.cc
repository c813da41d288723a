// Tests for the pacing of the sender: where each pause is counted from, and that no two
// bytes leave less than the pause apart on the real clock (lower bounds only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run_state.h"
#include "mpu/registers.h"
#include "mpu/sender.h"
#include "platform/real_clock.h"
#include "platform/virtual_clock.h"
#include "platform/wait_and_clock.h"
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
  RunState run(console);
  run.port = &port;
  run.clock = &clock;
  SendHexText(run, "01 02");
  const std::vector<std::string> expected = {"hand-over", "write 1", "pause 10",
                                             "hand-over", "write 2", "pause 10"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(console.out(), "..\n") << "the echo falls between the write and the pause";
}

// A device whose write takes a while (a slow serial line), stamped on the monotonic clock.
class SlowPort : public Port {
 public:
  explicit SlowPort(int64_t write_ns) : write_ns_(write_ns) {}
  uint8_t Read(uint16_t) override { return mpu401::kInputEmpty; }
  void Write(uint16_t, uint8_t) override {
    stamps_ns.push_back(MonotonicNs());
    const int64_t until_ns = MonotonicNs() + write_ns_;
    while (MonotonicNs() < until_ns) {
    }
  }
  std::vector<int64_t> stamps_ns;

 private:
  int64_t write_ns_;
};

TEST(Pacing, BytesLeaveAtLeastThePauseApartHoweverLongTheWriteTakes) {
  for (int64_t write_ns : {int64_t{0}, int64_t{3'000'000}, int64_t{12'000'000}}) {
    SCOPED_TRACE(write_ns);
    SlowPort port(write_ns);
    RealClock clock;
    MemoryConsole console;
    RunState run(console);
    run.port = &port;
    run.clock = &clock;
    SendHexText(run, "01 02 03 04");
    ASSERT_EQ(port.stamps_ns.size(), 4u);
    for (size_t i = 1; i < port.stamps_ns.size(); ++i) {
      EXPECT_GE(port.stamps_ns[i] - port.stamps_ns[i - 1], int64_t{kBytePauseMs} * 1'000'000);
      EXPECT_GE(port.stamps_ns[i] - port.stamps_ns[i - 1], write_ns);
    }
  }
}

}  // namespace
}  // namespace kelvane
