// Tests for the real-time request: granted only by the user's own rights, never by the
// privilege of an install, and always with the net of RLIMIT_RTTIME. The calls made, and
// their order, are watched through the request's seam on every machine; each case on the
// kernel itself runs in a forked child set up as root.
#include "system/realtime_priority.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <span>
#include <string>

#include "system/linux/realtime_calls.h"
#include "system/privileges.h"
#include "testing/privileged_child.h"

namespace kelvane {
namespace {

using testing::Check;
using testing::InChild;

// A system that grants SCHED_FIFO up to `fifo_up_to` and says RLIMIT_RTPRIO is `rtprio`;
// every call is written down in order.
struct FakeSystem {
  int fifo_up_to = 0;
  rlim_t rtprio = 0;
  rlimit rttime{RLIM_INFINITY, RLIM_INFINITY};
  bool limits_refused = false;
  std::string calls;
  bool fifo_with_net = true;  // every SCHED_FIFO asked for after the net was in place
};
FakeSystem fake;

constexpr RealTimeCalls kFakeCalls{
    [](int resource, rlimit* limit) {
      fake.calls += resource == RLIMIT_RTTIME ? "get rttime; " : "get rtprio; ";
      *limit = resource == RLIMIT_RTTIME ? fake.rttime : rlimit{fake.rtprio, fake.rtprio};
      return 0;
    },
    [](int resource, const rlimit* limit) {
      fake.calls += resource == RLIMIT_RTTIME ? "set rttime; " : "set other; ";
      if (fake.limits_refused) return -1;
      if (resource == RLIMIT_RTTIME) fake.rttime = *limit;
      return 0;
    },
    [](int priority) {
      fake.calls += "fifo " + std::to_string(priority) + "; ";
      fake.fifo_with_net = fake.fifo_with_net && fake.rttime.rlim_cur <= kRealTimeSoftLimitUs &&
                           fake.rttime.rlim_max <= kRealTimeHardLimitUs;
      return priority <= fake.fifo_up_to ? 0 : -1;
    },
};

// Runs everywhere, whatever the machine grants: the net comes first, a lower grant is used,
// and nothing is asked for without the net.
TEST(RealTimeCalls, TheNetComesFirstAndALowerGrantIsUsed) {
  const struct {
    const char* name;
    int fifo_up_to;
    rlim_t rtprio;
    bool limits_refused;
    int granted;
    const char* calls;
  } cases[] = {
      {"granted at once", 99, 0, false, 50, "get rttime; set rttime; fifo 50; "},
      {"rtprio 20", 20, 20, false, 20, "get rttime; set rttime; fifo 50; get rtprio; fifo 20; "},
      {"rtprio 1", 1, 1, false, 1, "get rttime; set rttime; fifo 50; get rtprio; fifo 1; "},
      {"rtprio 0", 0, 0, false, 0, "get rttime; set rttime; fifo 50; get rtprio; "},
      {"rtprio 99 but 50 refused", 0, 99, false, 0,
       "get rttime; set rttime; fifo 50; get rtprio; "},
      {"no net: nothing asked for", 99, 0, true, 0, "get rttime; set rttime; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeSystem{};
    fake.fifo_up_to = c.fifo_up_to;
    fake.rtprio = c.rtprio;
    fake.limits_refused = c.limits_refused;
    EXPECT_EQ(RequestRealTimePriorityWith(kFakeCalls), c.granted);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_TRUE(fake.fifo_with_net);
  }
}

TEST(RealTimeCalls, ALowerNetStaysAsItIs) {
  fake = FakeSystem{};
  fake.fifo_up_to = 99;
  fake.rttime = {100'000, 200'000};
  EXPECT_EQ(RequestRealTimePriorityWith(kFakeCalls), 50);
  EXPECT_EQ(fake.rttime.rlim_cur, 100'000u);
  EXPECT_EQ(fake.rttime.rlim_max, 200'000u);
  fake.calls.clear();
  fake.rttime = {RLIM_INFINITY, 7'000'000};
  EXPECT_EQ(RequestRealTimePriorityWith(kFakeCalls), 50);
  EXPECT_EQ(fake.rttime.rlim_cur, 3'500'000u);  // half the hard limit: SIGXCPU before the kill
  EXPECT_EQ(fake.rttime.rlim_max, 7'000'000u);
}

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
    // Root itself (CAP_SYS_NICE) must get it, else the system grants it to nobody here. Asked
    // of the system itself, not of the code under test, whose fault would skip every case.
    const std::string root = InChild([](std::string& failures) {
      const sched_param parameters{.sched_priority = kRealTimePriority};
      Check(failures, sched_setscheduler(0, SCHED_FIFO, &parameters) == 0, "refused");
    });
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

// On the kernel itself, where RLIMIT_RTPRIO can be raised (CAP_SYS_RESOURCE, which a
// container may withhold); RealTimeCalls.TheNetComesFirstAndALowerGrantIsUsed holds the same
// rules everywhere.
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
