#include "explain/answer_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mpu/receiver.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::HexBytes;

// A run that listens, as the program's own does: the receiver and the names behind the run
// state's seams.
class AnswerNamesTest : public testing::RunFixture {
 protected:
  AnswerNamesTest() {
    run.output_name = "hw:1,0";
    receiver.emplace(nullptr, false);
    run.receiver = &*receiver;
  }
  std::optional<Receiver> receiver;
  AnswerNames names;
};

TEST_F(AnswerNamesTest, AnAnswerTheTableKnowsIsNamedAsTheCommandWouldSendIt) {
  run.answer_names = &names;
  const struct {
    std::string_view item, request, answer, shown;
  } cases[] = {
      {"XG_REQUEST=020100", "F0 43 30 4C 02 01 00 F7", "F0 43 10 4C 02 01 00 01 01 F7",
       "REVERB TYPE=HALL2"},
      {"XG_REQUEST=02010C", "F0 43 30 4C 02 01 0C F7", "F0 43 10 4C 02 01 0C 40 F7",
       "REVERB RETURN LEVEL=40"},
      // Bytes no command sends (a data byte past 7F): shown as they came.
      {"XG_REQUEST=7F7F7F", "F0 43 30 4C 7F 7F 7F F7", "F0 43 10 4C 7F 7F 7F 01 02 03 04 05 F7",
       "F0 43 10 4C 7F 7F 7F 01 02 03 04 05 F7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    mpu.responders = {{HexBytes(c.request), HexBytes(c.answer)}};
    Send(c.item);
    EXPECT_NE(console.out().find("Received " + std::string(c.shown) + "\n"), std::string::npos)
        << console.out();
  }
}

}  // namespace
}  // namespace kelvane
