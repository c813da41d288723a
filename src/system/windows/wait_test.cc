// The one wait on Windows: a timed wait lasts at least its time, an event ends it, and a
// console break ends any wait at once and stays seen.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "common/stop.h"
#include "system/real_clock.h"
#include "system/windows/wait_handles.h"

namespace kelvane {
namespace {

class WindowsWait : public ::testing::Test {
 protected:
  ~WindowsWait() override { ClearBreakForTesting(); }
};

TEST_F(WindowsWait, TimedWaitsAndPausesLastAtLeastTheirTime) {
  for (int64_t wait_ns : {1'000'000, 15'000'000, 40'000'000}) {
    SCOPED_TRACE(wait_ns);
    const int64_t start = MonotonicNs();
    EXPECT_EQ(WaitForHandle(nullptr, start + wait_ns), WaitResult::kTimedOut);
    EXPECT_GE(MonotonicNs() - start, wait_ns);
  }
  RealClock clock;
  for (uint32_t ms : {0u, 1u, 10u}) {
    SCOPED_TRACE(ms);
    const int64_t start = MonotonicNs();
    clock.DelayMs(ms);
    EXPECT_GE(MonotonicNs() - start, int64_t{ms} * 1'000'000);
  }
}

TEST_F(WindowsWait, AnEventEndsTheWait) {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread setter([event] {
    Sleep(20);
    SetEvent(event);
  });
  EXPECT_EQ(WaitForHandle(event, -1), WaitResult::kReady);
  setter.join();
  CloseHandle(event);
}

// A wait without deadline: only the break can end it (a hang shows as the test's timeout).
TEST_F(WindowsWait, CtrlCAndCtrlBreakEndAnyWaitWithStatus255) {
  for (DWORD control : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    SCOPED_TRACE(control);
    ClearBreakForTesting();
    std::thread user([control] {
      Sleep(20);
      OnConsoleControl(control);
    });
    EXPECT_EQ(WaitForHandle(nullptr, -1), WaitResult::kStopped);
    user.join();
    EXPECT_TRUE(StopArrived());
    EXPECT_EQ(WaitFor(-1, 0, MonotonicNs() + 1'000'000'000), WaitResult::kStopped);
    try {
      RealClock().DelayMs(10'000);
      ADD_FAILURE() << "the pause went on";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), kExitUserBreak);
    }
  }
  EXPECT_FALSE(OnConsoleControl(CTRL_LOGOFF_EVENT));
}

}  // namespace
}  // namespace kelvane
