// Tests for the reset into UART mode.
#include "mpu/reset.h"

#include <gtest/gtest.h>

#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs ResetToUartMode against a simulated interface and checks what reaches the console, which
// bytes are written and how long the waits last. A test puts the answer to the reset command into
// reset_reply and bytes already waiting into input; with both left alone, the acknowledge comes at
// once.
class ResetTest : public testing::RunFixture {};

TEST_F(ResetTest, AcknowledgedAtOnce) {
  ResetToUartMode(run);
  EXPECT_EQ(Out(), "Resetting MPU-401...\nEnabling UART mode...\n");
  EXPECT_EQ(mpu.Commands(), (Bytes{0xFF, 0x3F}));
  EXPECT_TRUE(mpu.DataBytes().empty());
  // The input is never found empty, so the settling time is the only delay.
  EXPECT_EQ(clock.delays, (std::vector<uint32_t>{100}));
}

TEST_F(ResetTest, OtherBytesAreReadAndDroppedBeforeTheAcknowledge) {
  mpu.reset_reply = {0x90, 0x40, 0x7F, 0xFE};
  mpu.input = {0xF8};  // already waiting before the reset
  ResetToUartMode(run);
  EXPECT_EQ(Out(), "Resetting MPU-401...\nEnabling UART mode...\n");
  EXPECT_TRUE(mpu.input.empty());
}

TEST_F(ResetTest, NoAcknowledgeShowsElevenDotsAndTheWarning) {
  mpu.reset_reply = {};
  ResetToUartMode(run);
  // The dot is printed before the count is compared with the limit of 10, hence eleven. The
  // warning ends its own line, so the line end that normally closes "Resetting" leaves a blank
  // one.
  EXPECT_EQ(Out(), "Resetting MPU-401..." + std::string(11, '.') +
                       "WARNING: No response from MPU-401 (possibly clone card?)\n"
                       "\n"
                       "Enabling UART mode...\n");
  EXPECT_EQ(mpu.Commands(), (Bytes{0xFF, 0x3F}));  // UART mode all the same
  std::vector<uint32_t> expected(11, 10);
  expected.push_back(100);
  EXPECT_EQ(clock.delays, expected);
  // The reset command goes out at once; the UART command after the wait.
  EXPECT_EQ(mpu.writes.front().time_ms, 0u);
  // Eleven empty polls of 10 ms each; the settling time comes after this write.
  EXPECT_EQ(mpu.writes.back().time_ms, 110u);
}

TEST_F(ResetTest, QuietModeShowsOnlyDotsAndWarning) {
  run.quiet_mode = true;
  ResetToUartMode(run);
  EXPECT_EQ(Out(), "");

  mpu.reset_reply = {};
  ResetToUartMode(run);
  // Quiet mode does not hold back the dots, which come from the empty polls.
  EXPECT_EQ(Out(),
            std::string(11, '.') + "WARNING: No response from MPU-401 (possibly clone card?)\n");
}

TEST_F(ResetTest, DeviceThatKeepsTalkingCountsAsNoAcknowledge) {
  mpu.reset_reply = Bytes(1000, 0xF8);
  ResetToUartMode(run);
  EXPECT_EQ(Out(),
            "Resetting MPU-401...WARNING: No response from MPU-401 (possibly clone card?)\n"
            "\nEnabling UART mode...\n");
  EXPECT_EQ(mpu.input.size(), 1000u - 64);  // the 64th foreign byte ends the wait
  EXPECT_EQ(mpu.Commands(), (Bytes{0xFF, 0x3F}));
}

TEST_F(ResetTest, PendingDataIsNotSentBeforeTheReset) {
  run.pending_data = "F0 7E";
  ResetToUartMode(run);
  EXPECT_TRUE(mpu.DataBytes().empty());
  EXPECT_EQ(run.pending_data, "F0 7E");
}

}  // namespace
}  // namespace kelvane
