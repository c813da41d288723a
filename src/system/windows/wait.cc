// The break and the one wait on Windows: the console's control handler sets a flag and an
// event; every wait is WaitForMultipleObjects on that event, a waitable timer and at most one
// handle of its own.
#include <windows.h>

#include <atomic>

#include "common/stop.h"
#include "system/windows/wait_handles.h"

namespace kelvane {
namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803): a timer not bound to the system
// tick. Where it is not known, an ordinary timer with the 1 ms period of timeBeginPeriod.
constexpr DWORD kHighResolutionTimer = 0x00000002;
constexpr int64_t kNsPer100Ns = 100;

std::atomic<bool> break_arrived{false};
std::atomic<HANDLE> input_event{nullptr};

HANDLE BreakEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

HANDLE Timer() {
  static const HANDLE timer = [] {
    HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    return made != nullptr ? made : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

BOOL WINAPI ConsoleHandler(DWORD control_type) { return OnConsoleControl(control_type); }

}  // namespace

int OnConsoleControl(unsigned long control_type) {
  switch (control_type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      break_arrived = true;
      SetEvent(BreakEvent());
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The process ends when this handler returns: give the run its few seconds to finish
      // a capture through its one stop, which ends the process first.
      break_arrived = true;
      SetEvent(BreakEvent());
      Sleep(4000);
      return TRUE;
    default:
      return FALSE;
  }
}

void ClearBreakForTesting() {
  break_arrived = false;
  ResetEvent(BreakEvent());
}

void InstallBreakHandlers() {
  BreakEvent();
  Timer();
  SetConsoleCtrlHandler(ConsoleHandler, TRUE);
}

void CheckUserBreak() {
  if (break_arrived) throw RunStop(kExitUserBreak, "");
}

bool StopArrived() { return break_arrived; }

void AcceptUserBreak() { break_arrived = false; }

// A descriptor of the C library is never waited on here: its reads and writes block in the
// call itself.
WaitResult WaitFor(int fd, short, int64_t deadline_ns) {
  if (StopArrived()) return WaitResult::kStopped;
  if (fd >= 0) return WaitResult::kReady;
  return WaitForHandle(nullptr, deadline_ns);
}

WaitResult WaitForHandle(void* handle, int64_t deadline_ns) {
  HANDLE handles[3] = {BreakEvent()};
  DWORD count = 1;
  if (handle != nullptr) handles[count++] = handle;
  const DWORD timer_index = count;
  if (deadline_ns >= 0) {
    const int64_t left_ns = deadline_ns - MonotonicNs();
    if (left_ns <= 0) return StopArrived() ? WaitResult::kStopped : WaitResult::kTimedOut;
    LARGE_INTEGER due;
    due.QuadPart = -((left_ns + kNsPer100Ns - 1) / kNsPer100Ns);  // relative, 100 ns units
    SetWaitableTimer(Timer(), &due, 0, nullptr, nullptr, FALSE);
    handles[count++] = Timer();
  }
  const DWORD result = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  if (deadline_ns >= 0) CancelWaitableTimer(Timer());
  if (result == WAIT_OBJECT_0 || StopArrived()) return WaitResult::kStopped;
  if (handle != nullptr && result == WAIT_OBJECT_0 + 1) return WaitResult::kReady;
  if (result == WAIT_OBJECT_0 + timer_index) return WaitResult::kTimedOut;
  return WaitResult::kReady;  // WAIT_FAILED: the handle is gone; its owner sees why
}

void WatchInput(void* event) { input_event = static_cast<HANDLE>(event); }

bool InputWakesTheWait() { return input_event.load() != nullptr; }

WaitResult WaitForInput(int64_t deadline_ns) {
  if (StopArrived()) return WaitResult::kStopped;
  return WaitForHandle(input_event.load(), deadline_ns);
}

int64_t MonotonicNs() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  const int64_t ticks = count.QuadPart;
  constexpr int64_t kNsPerSecond = 1'000'000'000;
  return ticks / frequency * kNsPerSecond + ticks % frequency * kNsPerSecond / frequency;
}

}  // namespace kelvane
