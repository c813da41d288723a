#include "mpu/receiver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mpu/sender.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::HexBytes;

class ReceiverTest : public testing::RunFixture {
 protected:
  void Listen(bool keep_all = false) {
    receiver.emplace([this](uint8_t byte) { received.push_back(byte); }, keep_all);
    run.receiver = &*receiver;
    clock.SetIdlePoll([this] { TakeInput(run); });
  }
  std::optional<Receiver> receiver;
  std::vector<uint8_t> received;
};

TEST_F(ReceiverTest, InputArrivingWhileBytesGoOutIsReadInThePauses) {
  Listen();
  // Three bytes, each arriving a few polls after the one before: the interface holds only
  // the byte in its data register, so each must be read before the next comes.
  for (int i = 0; i < 3; ++i) mpu.ArriveAfterPolls(2 + 2 * i, {static_cast<uint8_t>(0x90 + i)});
  SendBytes(run, HexBytes("F0 7E 7F 09 01 F7"), "GM");
  receiver->TakeIn(run);
  EXPECT_EQ(received, HexBytes("90 91 92"));
  EXPECT_TRUE(mpu.input.empty());
}

TEST_F(ReceiverTest, ActiveSensingAndClockAreLeftOutUnlessAllIsKept) {
  for (bool keep_all : {false, true}) {
    SCOPED_TRACE(keep_all);
    received.clear();
    Listen(keep_all);
    mpu.input = {0xFE, 0xF0, 0x7E, 0xF8, 0x00, 0xF7};
    receiver->TakeIn(run);
    EXPECT_EQ(received, keep_all ? HexBytes("FE F0 7E F8 00 F7") : HexBytes("F0 7E 00 F7"));
    // A real-time byte inside a SysEx message does not break it.
    EXPECT_EQ(receiver->TakeMessage([](auto) { return true; }), HexBytes("F0 7E 00 F7"));
  }
}

// Only whole SysEx messages are kept: a status byte (but a real-time one) ends one in
// progress, which is dropped with whatever follows up to its F7.
TEST_F(ReceiverTest, AStatusByteEndsASysExInProgress) {
  const struct {
    std::string_view input;
    std::vector<std::string_view> messages;
  } cases[] = {
      {"F0 7E 7F 90 3C 40 F7 F0 7E 00 F7", {"F0 7E 00 F7"}},
      {"F0 7E 7F F1 00 F7 F0 7E 01 F7", {"F0 7E 01 F7"}},
      {"F0 7E 7F F0 7E 02 F7", {"F0 7E 02 F7"}},  // a new F0 starts anew
      {"F0 7E F8 03 FE F7 F7", {"F0 7E 03 F7"}},  // real-time bytes stay outside
      {"F0 01 F7 C0 05 F0 02 F7", {"F0 01 F7", "F0 02 F7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Listen();
    const std::vector<uint8_t> input = HexBytes(c.input);
    mpu.input.assign(input.begin(), input.end());
    receiver->TakeIn(run);
    std::vector<std::vector<uint8_t>> taken;
    while (auto message = receiver->TakeMessage([](auto) { return true; })) {
      taken.push_back(*message);
    }
    std::vector<std::vector<uint8_t>> expected;
    for (std::string_view message : c.messages) expected.push_back(HexBytes(message));
    EXPECT_EQ(taken, expected);
  }
}

TEST_F(ReceiverTest, AFullRingLosesTheRestAndSaysHowMany) {
  Listen();
  mpu.input.assign(Receiver::kRingBytes + 10, 0x40);
  // Polls between intakes fill the ring; the rest is lost, and told of once.
  while (!mpu.input.empty()) receiver->Poll(run);
  receiver->TakeIn(run);
  EXPECT_EQ(received.size(), Receiver::kRingBytes);
  EXPECT_EQ(console.err(), "WARNING: Input overflow: 10 bytes received were lost\n");
  EXPECT_EQ(run.refusals, 1);
}

TEST_F(ReceiverTest, AnInterfaceAlwaysShowingInputCannotHoldAPoll) {
  Listen();
  mpu.input.assign(100000, 0x40);
  receiver->Poll(run);
  EXPECT_EQ(mpu.input.size(), 100000 - Receiver::kBytesPerPoll);
}

TEST_F(ReceiverTest, ARequestGetsTheAnswerThatMatchesNotWhatCameBefore) {
  Listen();
  // An earlier change, not the answer.
  const std::vector<uint8_t> earlier = HexBytes("F0 43 10 4C 02 01 00 01 00 F7");
  mpu.input.assign(earlier.begin(), earlier.end());
  mpu.responders.push_back(
      {HexBytes("F0 43 30 4C 02 01 00 F7"),
       HexBytes("F0 43 10 4C 02 01 20 41 00 F7 F0 43 10 4C 02 01 00 01 01 F7")});
  const auto answer =
      RequestAnswer(run, HexBytes("F0 43 30 4C 02 01 00 F7"), "REQUEST",
                    [](auto message) { return message.size() > 6 && message[6] == 0x00; });
  EXPECT_EQ(answer, HexBytes("F0 43 10 4C 02 01 00 01 01 F7"));
  EXPECT_EQ(mpu.DataBytes(), HexBytes("F0 43 30 4C 02 01 00 F7"));
}

TEST_F(ReceiverTest, AnAnswerThatNeverComesCostsTheTimeout) {
  Listen();
  run.answer_timeout_ms = 250;
  const uint64_t sent_ms = 8 * run.pauses.byte_us / 1000;
  EXPECT_FALSE(RequestAnswer(run, HexBytes("F0 43 30 4C 02 01 00 F7"), "REQUEST",
                             [](auto) { return true; }));
  EXPECT_GE(clock.NowMs(), sent_ms + 250);
  EXPECT_LE(clock.NowMs(), sent_ms + 250 + kInputPollMs);
}

TEST_F(ReceiverTest, ReceivingEndsOnceNothingHasComeForTheTimeout) {
  Listen();
  run.answer_timeout_ms = 100;
  // Bytes keep coming for a while: the quiet is counted from the last of them.
  mpu.ArriveAfterPolls(200, {0xC0, 0x05});
  ReceiveUntilQuiet(run);
  EXPECT_EQ(received, HexBytes("C0 05"));
  ASSERT_TRUE(receiver->last_byte_ms());
  EXPECT_GT(*receiver->last_byte_ms(), 50u);
  EXPECT_GE(clock.NowMs() - *receiver->last_byte_ms(), 100u);
}

TEST_F(ReceiverTest, ActiveSensingLeftOutDoesNotKeepReceivingGoing) {
  Listen();
  run.answer_timeout_ms = 100;
  for (int polls = 20; polls < 2000; polls += 20) mpu.ArriveAfterPolls(polls, {0xFE});
  ReceiveUntilQuiet(run);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(clock.NowMs(), 100u);
}

// Kept or not, active sensing and clock are no answer: a device that sends them for ever
// cannot hold the run, and the quiet is counted from the last byte of anything else.
TEST_F(ReceiverTest, ActiveSensingAndClockKeptStillEndTheQuiet) {
  for (bool keep_all : {false, true}) {
    SCOPED_TRACE(keep_all);
    received.clear();
    mpu.input.clear();
    Listen(keep_all);
    run.answer_timeout_ms = 100;
    const uint64_t start_ms = clock.NowMs();
    mpu.ArriveAfterPolls(30, {0xC0, 0x05});
    for (int polls = 10; polls < 5000; polls += 10) {
      mpu.ArriveAfterPolls(polls, {static_cast<uint8_t>(polls % 20 == 0 ? 0xFE : 0xF8)});
    }
    ReceiveUntilQuiet(run);
    const uint64_t took_ms = clock.NowMs() - start_ms;
    EXPECT_GE(took_ms, 100u);
    EXPECT_LT(took_ms, 200u) << "the quiet began after C0 05";
    EXPECT_EQ(std::count(received.begin(), received.end(), 0xC0), 1);
    for (uint8_t real_time : {0xF8, 0xFE}) {
      EXPECT_EQ(std::count(received.begin(), received.end(), real_time) > 0, keep_all);
    }
  }
}

}  // namespace
}  // namespace kelvane
