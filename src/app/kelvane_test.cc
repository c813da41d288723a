// Tests for the run as a whole on the simulated interface.
#include "app/kelvane.h"

#include <gtest/gtest.h>

#include "testing/memory_console.h"
#include "testing/program_text.h"
#include "testing/simulated_mpu.h"

namespace kelvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Lends a test-owned port and clock to the run.
class PortLoan : public Port {
 public:
  explicit PortLoan(Port& port) : port_(port) {}
  uint8_t Read(uint16_t address) override { return port_.Read(address); }
  void Write(uint16_t address, uint8_t value) override { port_.Write(address, value); }

 private:
  // Not owned: the run's Output destroys this wrapper, while the interface behind it stays with
  // the test, which reads its writes afterwards.
  Port& port_;
};

// Output holds its clock by unique_ptr, so the run gets this forwarding object and the fixture
// keeps the recording clock, whose delays are checked after the run.
class ClockLoan : public Clock {
 public:
  explicit ClockLoan(Clock& clock) : clock_(clock) {}
  void DelayMs(uint32_t ms) override { clock_.DelayMs(ms); }
  uint64_t NowMs() const override { return clock_.NowMs(); }
  void CheckBreak() override { clock_.CheckBreak(); }

 private:
  Clock& clock_;
};

class RunTest : public ::testing::Test {
 protected:
  // Puts a program path in front, because RunKelvane takes argument 0 as the program and a list of
  // one as a call for the usage screen.
  int Run(std::vector<std::string> arguments, Environment environment = {}) {
    arguments.insert(arguments.begin(), "/usr/bin/kelvane");
    return RunKelvane(arguments, environment, console, [this](const OutputSpec&, uint16_t base) {
      opened_base = base;
      // Each opened output gets a new interface, so a second Run in one test starts with no writes
      // recorded. A run that stops before the open leaves mpu as it was.
      mpu.emplace(base, clock);
      // busy and reset_reply are copied here, at the open, so a test must set them before it calls
      // Run.
      mpu->busy_forever = busy;
      mpu->reset_reply = reset_reply;
      Output output;
      output.clock = std::make_unique<ClockLoan>(clock);
      output.port = std::make_unique<PortLoan>(*mpu);
      return output;
    });
  }

  testing::RecordingClock clock;
  std::optional<testing::SimulatedMpu> mpu;
  std::optional<uint16_t> opened_base;
  bool busy = false;
  std::vector<uint8_t> reset_reply{0xFE};
  MemoryConsole console;
};

TEST_F(RunTest, NotReadyAtStartStopsBeforeTheFirstItem) {
  busy = true;
  EXPECT_EQ(Run({"MODE=XG", "/Q"}), 1);
  // /Q hides neither part: the stop's report comes first, then the hint that RunKelvane adds when
  // the output is what failed.
  EXPECT_EQ(console.err(), "ERROR: MPU-401 not ready!\n" + testing::kWayOut);
  EXPECT_EQ(mpu->status_reads, 1);
  EXPECT_EQ(clock.delays, std::vector<uint32_t>{10});  // the pause before the check
  EXPECT_TRUE(mpu->writes.empty());
}

TEST_F(RunTest, AllSwitchesAreReadBeforeTheFirstItem) {
  EXPECT_EQ(Run({"MODE=XG", "/P=220", "/Q"}), 0);
  EXPECT_EQ(opened_base, 0x220);
  // The XG System On message, F0 43 10 4C 00 00 7E 00 F7, where 10 is 0x10 plus device number 0.
  EXPECT_EQ(mpu->DataBytes().size(), 9u);
  EXPECT_EQ(mpu->writes[0].address, 0x220);
  EXPECT_EQ(console.out().substr(console.out().size() - 2), ".\n");  // quiet from the start
}

TEST_F(RunTest, AbsolutePathIsAnItemNotASwitch) {
  // The missing file counts as a refusal and not as a stop, so the run goes on to its final flush
  // and ends with 3.
  EXPECT_EQ(Run({"/nowhere/setup.cfg", "/V"}), 3);  // not the usage screen for "/N"
  EXPECT_EQ(console.err(), "WARNING: File not found: /nowhere/setup.cfg\n");
  EXPECT_TRUE(mpu->DataBytes().empty());
}

TEST_F(RunTest, WarningsGoToStandardErrorAndEndTheRunWithStatusThree) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{"MODE=XG", "R_TIME=40"}, 0, ""},
      {{"R_TYPE=HALL3", "R_TIME=40"},
       3,
       "WARNING: Unknown reverb type: HALL3 (did you mean HALL1?)\n"},
      {{"/Q", "XG_MASTERVOL=80", "MODE=ZZ"},
       3,
       "WARNING: Invalid value for XG_MASTERVOL: 80 (00 to 7F, hexadecimal)\n"
       "WARNING: Unknown operating mode: ZZ\n"},
  };
  // A refused item does not end the item pass, so the last row collects two warnings in one run.
  // Values are hexadecimal: 80 is 128, one above the limit 7F.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    console.Clear();
    EXPECT_EQ(Run(c.arguments), c.status);
    EXPECT_EQ(console.err(), c.err);
    EXPECT_EQ(console.out().find("WARNING"), std::string::npos);
  }
}

// Unlike a refused item, a missing acknowledge does not raise run.refusals, which is what would
// turn the status into 3.
TEST_F(RunTest, AResetWithoutAcknowledgeWarnsButEndsWithStatusZero) {
  reset_reply.clear();  // a clone card that never acknowledges
  EXPECT_EQ(Run({"MPU_RESET"}), 0);
  EXPECT_EQ(console.err(), "WARNING: No response from MPU-401 (possibly clone card?)\n");
}

TEST(PortAddress, EnvironmentIsReadAsTheUserMeansIt) {
  const struct {
    std::optional<std::string> mpu;
    std::optional<std::string> blaster;
    uint16_t base;
  } cases[] = {
      {"300", "A220 P310", 0x300},
      {"33a", std::nullopt, 0x33A},
      {"0", "A220 I5 D1 H5 P330 T6", 0x330},
      {"zz", "A220 P320", 0x320},
      {"FFFF", "P300", 0x300},
      {"12345", "p2a0", 0x2A0},
      {std::nullopt, "A220 I5 D1 T4", 0x330},
      {std::nullopt, "a220 i5 d1 p300", 0x300},
      {std::nullopt, "P0 P300", 0x330},  // the first P field decides
      {std::nullopt, "\tP 300", 0x330},
      {std::nullopt, std::nullopt, 0x330},
      // Hex digits only, with 0x in front or H after: anything else tries the next source.
      {"0x300", "P310", 0x300},
      {"3 30", "A220 P2A0h", 0x2A0},
      {"33O", "A220 P0X310", 0x310},
      {std::nullopt, "A220 P33O T6", 0x330},
  };
  // A value that does not parse moves the search on: "zz" in MPU gives way to P320. Within BLASTER
  // the first P field ends the search even when it is bad, so "P0 P300" and "\tP 300" (split into
  // "P" and "300") both give the default 0x330.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpu.value_or("-") + " / " + c.blaster.value_or("-"));
    Environment environment;
    environment.mpu = c.mpu;
    environment.blaster = c.blaster;
    EXPECT_EQ(PortBaseFromEnvironment(environment), c.base);
  }
}

}  // namespace
}  // namespace kelvane
