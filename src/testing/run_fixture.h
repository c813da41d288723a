// A run state wired to the simulated interface, a recording clock and a memory console.
#pragma once

#include <gtest/gtest.h>

#include "common/run_state.h"
#include "testing/simulated_mpu.h"

namespace kelvane::testing {

class RunFixture : public ::testing::Test {
 protected:
  RunFixture() : mpu(0x330, clock), run(console) {
    run.port = &mpu;
    run.clock = &clock;
  }

  std::string Out() const { return console.out(); }

  RecordingClock clock;
  SimulatedMpu mpu;
  MemoryConsole console;
  RunState run;
};

}  // namespace kelvane::testing
