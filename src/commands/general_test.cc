// Tests for the system, bank and A/D commands.
#include "commands/general.h"

#include <gtest/gtest.h>

#include "commands/interpreter.h"
#include "testing/expected_messages.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::Bytes;
using testing::HexBytes;

// The cases share one pattern: Send runs an item and yields the bytes it put on the wire, and Out
// holds the text printed for it. Exact comparisons after several calls in one test rely on both
// covering the latest item alone.
class SystemCommandTest : public testing::RunFixture {};

TEST_F(SystemCommandTest, EveryModeIsSentAndFollowedByHalfASecond) {
  int modes = 0;
  for (const testing::ExpectedMessage& mode : testing::kExpectedMessages) {
    if (!mode.item.starts_with("MODE=")) continue;
    ++modes;
    SCOPED_TRACE(mode.item);
    // Taken anew for each mode because the time depends on the message length: nine bytes for XG
    // give 90 + 500 = 590 ms, eleven for GS give 610 ms.
    const uint64_t start = clock.NowMs();
    EXPECT_EQ(Send(std::string(mode.item)), HexBytes(mode.bytes));
    EXPECT_EQ(Out().substr(0, Out().find("...")), "Sending " + std::string(mode.description));
    // 10 ms after each byte, then half a second for the synthesizer to settle.
    EXPECT_EQ(clock.NowMs() - start, HexBytes(mode.bytes).size() * 10 + 500);
  }
  // Guards the filter above: if no item began with "MODE=", the loop would check nothing and still
  // pass.
  EXPECT_EQ(modes, 3);  // XG, GS, GM
}

TEST_F(SystemCommandTest, UnknownModeWarnsAndStillWaits) {
  const struct {
    const char* item;
    // A missing value is zero-filled to 00 and a single X to 0X, so the warning shows the filled
    // text, not the typed one.
    const char* shown;  // the value, then a suggestion only where one edit or two make it
  } cases[] = {{"MODE=ZZ", "ZZ"},
               {"MODE", "00"},
               {"MODE=X", "0X"},
               {"MODE=XGG", "XGG (did you mean XG?)"},
               {"MODE=GX", "GX (did you mean XG?)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const uint64_t start = clock.NowMs();
    EXPECT_TRUE(Send(c.item).empty());
    EXPECT_EQ(Out(), std::string("WARNING: Unknown operating mode: ") + c.shown + "\n");
    // No byte went out, so no 10 ms steps are added and the pause stands alone.
    EXPECT_EQ(clock.NowMs() - start, 500u);
  }
}

TEST_F(SystemCommandTest, BankSelectOnOneChannel) {
  // Each message is a control change: 0xB0 combined with the channel, then controller 0x00 for the
  // MSB or 0x20 for the LSB. Channel A gives 0xBA, 005 still means channel 5, and a missing bank
  // value is sent as 00.
  const struct {
    const char* item;
    Bytes bytes;
    const char* description;
  } cases[] = {
      {"BANK_MSB=0=7F", {0xB0, 0x00, 0x7F}, "C=0 BANK_MSB=7F"},
      {"BANK_LSB=A=01", {0xBA, 0x20, 0x01}, "C=A BANK_LSB=01"},
      {"BANK_MSB=005=7F", {0xB5, 0x00, 0x7F}, "C=5 BANK_MSB=7F"},
      {"BANK_MSB=0F=40", {0xBF, 0x00, 0x40}, "C=F BANK_MSB=40"},
      {"BANK_LSB=9", {0xB9, 0x20, 0x00}, "C=9 BANK_LSB=00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(Send(c.item), c.bytes);
    // Three dots end the announcement and one more follows per byte, so a three-byte message shows
    // six.
    EXPECT_EQ(Out(), "Sending " + std::string(c.description) + "......\n");
  }
}

TEST_F(SystemCommandTest, BankSelectOnAllChannels) {
  // None of these names a single channel from 0 to F: 10 is hexadecimal 16, and the H in 5H is not
  // skipped here as it is in a data value.
  for (const char* item : {"BANK_MSB=10=7F", "BANK_MSB=XX=7F", "BANK_MSB=*=7F", "BANK_MSB=5H=7F"}) {
    SCOPED_TRACE(item);
    Bytes expected;
    for (uint8_t channel = 0; channel < 16; ++channel) {
      expected.insert(expected.end(), {static_cast<uint8_t>(0xB0 | channel), 0x00, 0x7F});
    }
    EXPECT_EQ(Send(item), expected);
    // One announcement covers all sixteen messages: 16 times 3 bytes makes 48 dots.
    EXPECT_EQ(Out(), "Sending C=* BANK_MSB=7F..." + std::string(48, '.') + "\n");
  }
  // Index 1 is the controller number of the first message.
  EXPECT_EQ(Send("BANK_LSB=FF=01")[1], 0x20);
}

TEST_F(SystemCommandTest, ValuesThatWouldMakeAMalformedMessageAreRefused) {
  // MIDI data bytes stop at 7F; 80 has the top bit set and would be read as a status byte.
  const struct {
    const char* item;
    const char* shown;  // the offending value, after the zero fill
  } cases[] = {
      {"XG_MASTERVOL=100", "100"},
      {"XG_MASTERVOL=80", "80"},
      {"AD_INPUT=ZZ", "ZZ"},
      {"AD_DRY=123", "123"},
      {"BANK_MSB=0=80", "80"},
      {"BANK_LSB=0=X", "0X"},
      // One value is one data byte: no second message hides in it.
      {"BANK_MSB=0=007B00", "007B00"},
      {"BANK_LSB=*=7F7F", "7F7F"},
      {"XG_MASTERVOL=7F7F", "7F7F"},
      {"AD_VOLUME=4041", "4041"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Planted anew for each case, to show that a refused item does not flush waiting raw data.
    run.pending_data = "F7";
    EXPECT_TRUE(Send(c.item).empty());
    // Takes the text before the first "=" as the command name. Each case needs an "=", or the
    // search result would be no usable length.
    const std::string name(c.item, std::string_view(c.item).find('='));
    EXPECT_EQ(Out(),
              "WARNING: Invalid value for " + name + ": " + c.shown + " (00 to 7F, hexadecimal)\n");
    EXPECT_EQ(run.pending_data, "F7");  // stays pending
  }
}

TEST_F(SystemCommandTest, ValueMessages) {
  EXPECT_EQ(Send("XG_MASTERVOL=7F"), (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}));
  EXPECT_EQ(Out(), "Sending MASTER VOLUME=7F..." + std::string(8, '.') + "\n");
  EXPECT_EQ(Send("XG_MASTERVOL"), (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7}));
  EXPECT_EQ(Send("AD_INPUT=1"), (Bytes{0xF0, 0x43, 0x10, 0x49, 0x01, 0x00, 0x00, 0x01, 0xF7}));
  EXPECT_EQ(Out(), "Sending A/D ENABLE=01..." + std::string(9, '.') + "\n");
  EXPECT_EQ(Send("XG_RESET"), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7}));
  EXPECT_EQ(Out(), "Sending PARAMETER RESET..." + std::string(9, '.') + "\n");
  // Other characters in a value are skipped.
  EXPECT_EQ(Send("XG_MASTERVOL=4 0H"), (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}));
  // The description keeps the value as normalised, H included, although the byte sent is 0x40.
  EXPECT_EQ(Out(), "Sending MASTER VOLUME=40H..." + std::string(8, '.') + "\n");
}

TEST_F(SystemCommandTest, AdModeTakesZeroOrOne) {
  EXPECT_EQ(Send("AD_MODE=1"), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x11, 0x00, 0x00, 0x01, 0xF7}));
  EXPECT_EQ(Out().substr(0, 26), "Sending A/D MODE=STEREO...");
  EXPECT_EQ(Send("AD_MODE"), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x11, 0x00, 0x00, 0x00, 0xF7}));
  EXPECT_EQ(Out().substr(0, 24), "Sending A/D MODE=MONO...");
  // The value is matched as text against 00 and 01, so the mode's own word is refused.
  EXPECT_TRUE(Send("AD_MODE=STEREO").empty());
  EXPECT_EQ(Out(), "WARNING: Unknown AD mode: STEREO\n");
}

TEST_F(SystemCommandTest, DelayPausesForItsHexValue) {
  const struct {
    const char* item;
    uint32_t ms;
  } cases[] = {
      {"DELAY=64", 100}, {"DELAY=1F4", 500}, {"DELAY", 0}, {"DELAY=Z", 0}, {"DELAY=FFFF", 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Cleared so that the comparison sees this item's pause alone.
    clock.delays.clear();
    EXPECT_TRUE(Send(c.item).empty());
    EXPECT_EQ(clock.delays, std::vector<uint32_t>{c.ms});
    EXPECT_EQ(Out(), "");
  }
}

TEST_F(SystemCommandTest, DelayAndResetSendPendingRawDataFirst) {
  run.pending_data = "903C40";
  clock.delays.clear();
  EXPECT_EQ(Send("DELAY=1F4"), (Bytes{0x90, 0x3C, 0x40}));
  EXPECT_EQ(Out(), "Sending 903C40......\n");
  EXPECT_EQ(clock.delays, (std::vector<uint32_t>{10, 10, 10, 500}));  // after the bytes

  run.pending_data = "F7";
  EXPECT_EQ(Send("MPU_RESET"), Bytes{0xF7});
  EXPECT_EQ(Out(), "Sending F7....\nResetting MPU-401...\nEnabling UART mode...\n");
  // The log holds data and commands in one sequence, which lets the test check their order: F7,
  // then the two reset commands.
  ASSERT_EQ(mpu.writes.size(), 3u);
  EXPECT_EQ(mpu.writes[0].value, 0xF7);  // before the reset command
  EXPECT_EQ(mpu.writes[1].value, 0xFF);

  // A refused delay sends nothing and leaves the data waiting.
  run.pending_data = "F7";
  EXPECT_TRUE(Send("DELAY=ZZ").empty());
  EXPECT_EQ(run.pending_data, "F7");
}

TEST_F(SystemCommandTest, DelayWithoutDigitOrBeyondSixteenBitsIsRefused) {
  // ZZ already has two characters, so no zero is added and no digit is found; 10000 is 65536, one
  // past the limit.
  for (const char* value : {"ZZ", "10000"}) {
    SCOPED_TRACE(value);
    clock.delays.clear();
    Send("DELAY=" + std::string(value));
    EXPECT_TRUE(clock.delays.empty());
    EXPECT_EQ(Out(), "WARNING: Invalid value for DELAY: " + std::string(value) +
                         " (0 to FFFF, hexadecimal)\n");
  }
}

TEST_F(SystemCommandTest, MpuResetResetsTheInterface) {
  EXPECT_TRUE(Send("mpu_reset").empty());
  // Both are command writes, not MIDI data, which is why Send yields nothing: 0xFF resets and 0x3F
  // enters UART mode.
  EXPECT_EQ(mpu.Commands(), (Bytes{0xFF, 0x3F}));
  EXPECT_EQ(Out(), "Resetting MPU-401...\nEnabling UART mode...\n");
}

}  // namespace
}  // namespace kelvane
