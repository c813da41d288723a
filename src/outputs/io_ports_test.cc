// Tests for what the I/O port output asks of the system: exactly the interface's two ports.
#include "outputs/io_ports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "common/stop.h"
#include "testing/stops.h"

namespace kelvane {
namespace {

struct Request {
  uint16_t base;
  unsigned count;
  bool operator==(const Request&) const = default;
};
std::vector<Request> requests;
int refusal = 0;

int StandInRequest(uint16_t base, unsigned count) {
  requests.push_back({base, count});
  return refusal;
}

TEST(IoPorts, AskForExactlyTheTwoPortsOfTheInterface) {
  if (!IoPortsBuiltIn()) GTEST_SKIP() << "this build has no I/O port access";
  for (uint16_t base : {0x330, 0x300}) {
    SCOPED_TRACE(base);
    requests.clear();
    // The refusal test leaves EPERM here, which would fail this open.
    refusal = 0;
    EXPECT_NE(OpenIoPorts(base, StandInRequest), nullptr);
    EXPECT_EQ(requests, (std::vector<Request>{{base, 2}}));
  }
}

TEST(IoPorts, ARefusalNamesBothPortsAndTheReason) {
  if (!IoPortsBuiltIn()) GTEST_SKIP() << "this build has no I/O port access";
  refusal = EPERM;
  const RunStop stop = testing::StopOf([] { OpenIoPorts(0x330, StandInRequest); });
  EXPECT_EQ(stop.status(), kExitInterfaceFailure);
  EXPECT_EQ(stop.report(),
            "ERROR: cannot access I/O ports 0x330 and 0x331: Operation not permitted");
}

}  // namespace
}  // namespace kelvane
