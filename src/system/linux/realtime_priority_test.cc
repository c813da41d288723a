// Tests for the real-time request: granted only by the user's own rights, never by the
// privilege of an install, and always with the net of RLIMIT_RTTIME. Each case runs in a
// forked child set up as root.
#include "system/realtime_priority.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <span>
#include <string>

#include "system/privileges.h"
#include "testing/privileged_child.h"

namespace kelvane {
namespace {

using testing::Check;
using testing::InChild;

bool LimitRealTimePriority(rlim_t priority) {
  const rlimit limit{priority, priority};
  return setrlimit(RLIMIT_RTPRIO, &limit) == 0;
}

// What must hold after the request, granted or not.
void CheckRequest(std::string& failures, int expected) {
  const int granted = RequestRealTimePriority();
  Check(failures, granted == expected, "granted " + std::to_string(granted));
  const int policy = sched_getscheduler(0);
  sched_param parameters{};
  sched_getparam(0, &parameters);
  if (expected == 0) {
    Check(failures, policy == SCHED_OTHER, "policy " + std::to_string(policy));
    return;
  }
  Check(failures, policy == (SCHED_FIFO | SCHED_RESET_ON_FORK), "policy " + std::to_string(policy));
  Check(failures, parameters.sched_priority == expected,
        "priority " + std::to_string(parameters.sched_priority));
  rlimit net{};
  getrlimit(RLIMIT_RTTIME, &net);
  Check(failures, net.rlim_cur <= kRealTimeSoftLimitUs && net.rlim_max <= kRealTimeHardLimitUs,
        "no RLIMIT_RTTIME net");
}

class RealTimeRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "setting up the children needs root";
    // Root itself (CAP_SYS_NICE) must get it, else the system grants it to nobody here.
    const std::string root = InChild([](std::string& failures) { CheckRequest(failures, 50); });
    if (!root.empty()) GTEST_SKIP() << "real-time priority is not granted here, even to root";
  }
};

struct RequestCase {
  const char* name;
  rlim_t rtprio;     // the user's RLIMIT_RTPRIO
  bool (*set_up)();  // the install's privilege
  bool drop;         // given up before the request, as the program does
  int expected;
};

void ExpectRequests(std::span<const RequestCase> cases) {
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InChild([&](std::string& failures) {
                Check(failures, LimitRealTimePriority(c.rtprio), "setrlimit failed");
                Check(failures, c.set_up(), "set-up failed");
                if (c.drop) DropPrivileges();
                CheckRequest(failures, c.expected);
              }),
              "");
  }
}

TEST_F(RealTimeRequest, NoGrantOfTheUsersOwnStaysNormal) {
  const RequestCase cases[] = {
      {"user with rtprio 0", 0, testing::PlainUser, true, 0},
      {"setuid root install, rtprio 0", 0, testing::SetuidAndSetgidRoot, true, 0},
      {"file capabilities with CAP_SYS_NICE, rtprio 0", 0, testing::FileCapabilities, true, 0},
      // Asked too early, with the privilege still held: nothing either.
      {"setuid root install, not yet dropped", 0, testing::SetuidAndSetgidRoot, false, 0},
      {"CAP_SYS_NICE of a file capability, not yet dropped", 0, testing::FileCapabilities, false,
       0},
  };
  ExpectRequests(cases);
}

TEST_F(RealTimeRequest, TheUsersGrantCounts) {
  if (!InChild([](std::string& failures) {
         Check(failures, LimitRealTimePriority(99), "cannot raise");
       }).empty()) {
    GTEST_SKIP() << "RLIMIT_RTPRIO cannot be raised here (no CAP_SYS_RESOURCE)";
  }
  const RequestCase cases[] = {
      {"user with rtprio 50 (the audio group's)", 50, testing::PlainUser, true, 50},
      {"user with rtprio 20", 20, testing::PlainUser, true, 20},
      {"user with rtprio 99", 99, testing::PlainUser, true, 50},
      {"setuid root install, user's rtprio 20", 20, testing::SetuidAndSetgidRoot, true, 20},
  };
  ExpectRequests(cases);
}

TEST_F(RealTimeRequest, ALowerNetStaysAsItIs) {
  EXPECT_EQ(InChild([](std::string& failures) {
              const rlimit lower{100'000, 200'000};
              Check(failures, setrlimit(RLIMIT_RTTIME, &lower) == 0, "setrlimit failed");
              CheckRequest(failures, 50);
              rlimit net{};
              getrlimit(RLIMIT_RTTIME, &net);
              Check(failures, net.rlim_cur == 100'000 && net.rlim_max == 200'000,
                    "the lower limit changed");
            }),
            "");
}

// A user's own hard limit below the program's stays, and the soft one goes below it, so that
// a run that comes near it gets SIGXCPU (a stop) before the kill.
TEST_F(RealTimeRequest, AUsersLowHardLimitIsWarnedOfBeforeTheKill) {
  EXPECT_EQ(InChild([](std::string& failures) {
              const rlimit user{100'000, 100'000};  // ulimit -R 100000
              Check(failures, setrlimit(RLIMIT_RTTIME, &user) == 0, "setrlimit failed");
              CheckRequest(failures, 50);
              rlimit net{};
              getrlimit(RLIMIT_RTTIME, &net);
              Check(failures, net.rlim_max == 100'000, "the hard limit changed");
              Check(failures, net.rlim_cur < net.rlim_max,
                    "soft limit " + std::to_string(net.rlim_cur) + " is the kill's");
            }),
            "");
}

// Work that must not run at real-time priority runs at normal priority, and the priority
// comes back after it.
TEST_F(RealTimeRequest, NormalPriorityScopeLeavesAndComesBack) {
  EXPECT_EQ(InChild([](std::string& failures) {
              CheckRequest(failures, 50);
              {
                const NormalPriorityScope normal;
                Check(failures, !AtRealTimePriority(), "still at real-time priority");
              }
              Check(failures, AtRealTimePriority(), "real-time priority not back");
              sched_param parameters{};
              sched_getparam(0, &parameters);
              Check(failures, parameters.sched_priority == 50, "another priority");
            }),
            "");
}

}  // namespace
}  // namespace kelvane
