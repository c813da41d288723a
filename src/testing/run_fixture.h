// A run state wired to the simulated interface, a recording clock and a memory console.
#pragma once

#include <gtest/gtest.h>

#include "commands/interpreter.h"
#include "common/run_state.h"
#include "system/system_files.h"
#include "testing/memory_console.h"
#include "testing/simulated_mpu.h"

namespace kelvane::testing {

class RunFixture : public ::testing::Test {
 protected:
  RunFixture() : mpu(0x330, clock), run(console, SystemFiles()) {
    run.port = &mpu;
    run.clock = &clock;
  }

  // The console text as one terminal shows it: standard output and error in order.
  std::string Out() const { return console.text(); }

  // Runs one item afresh (record and console cleared) and returns the bytes it sent.
  std::vector<uint8_t> Send(std::string_view item) {
    mpu.writes.clear();
    console.Clear();
    ProcessItem(run, item);
    return mpu.DataBytes();
  }

  RecordingClock clock;
  SimulatedMpu mpu;
  MemoryConsole console;
  RunState run;
};

}  // namespace kelvane::testing
