// Tests for the paced sender and the pending-data rule.
#include "mpu/sender.h"

#include <gtest/gtest.h>

#include "common/checksum.h"
#include "common/stop.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Sends text and bytes through the paced sender and compares what reaches the fixture's mpu,
// console and clock. The sender takes its settings from run, so a case sets pending_data, pauses,
// checksums or an output mode there before it sends, and a send leaves pending_data empty. State
// lives on within a test: writes, console text, delays and refusals are cleared by hand between
// steps, while the clock runs on, so later times include the earlier pauses.
class SenderTest : public testing::RunFixture {};

TEST_F(SenderTest, HexTextPairsDigitsAcrossSkippedCharacters) {
  // Only 0-9 and upper-case A-F count as digits, and pairs form across whatever lies between them.
  // "#SET REVERB" holds E, E, E, B and so gives EE EB; in "f0 XYZ" the small f is skipped and the
  // 0 is left without a partner, so nothing is sent.
  const struct {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"F0 7E 7F 09 01 F7", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {"F,0", {0xF0}},
      {"f0 XYZ", {}},
      {"#SET REVERB", {0xEE, 0xEB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    mpu.writes.clear();
    SendHexText(run, c.text);
    EXPECT_EQ(mpu.DataBytes(), c.bytes);
  }
}

TEST_F(SenderTest, ALoneLastDigitIsNotSentAndWarnedAbout) {
  run.pending_data = "F07";
  SendMessage(run, "", "");
  EXPECT_EQ(mpu.DataBytes(), Bytes{0xF0});
  // Three dots belong to the announcement and the fourth stands for the one byte sent, F0.
  EXPECT_EQ(Out(), "Sending F07....\nWARNING: Incomplete byte not sent: 7\n");
  EXPECT_EQ(console.err(), "WARNING: Incomplete byte not sent: 7\n");
  EXPECT_EQ(run.refusals, 1);

  console.Clear();
  // Quiet mode drops the announcement and the dots but not the warning.
  run.quiet_mode = true;
  run.pending_data = "F0A";
  SendMessage(run, "", "");
  EXPECT_EQ(Out(), "WARNING: Incomplete byte not sent: A\n");
}

TEST_F(SenderTest, BytesAreSentAsGivenAfterPendingData) {
  // SendBytes flushes pending data too, under an announcement of its own, before the bytes it was
  // given.
  run.pending_data = "90";
  const Bytes bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  SendBytes(run, bytes, "SYSEX MESSAGE 1 OF 1");
  EXPECT_EQ(mpu.DataBytes(), (Bytes{0x90, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  EXPECT_EQ(Out(), "Sending 90....\nSending SYSEX MESSAGE 1 OF 1..." + std::string(6, '.') + "\n");
  EXPECT_TRUE(run.pending_data.empty());

  mpu.writes.clear();
  console.Clear();
  // The empty piece marks the end. The callback must not be called again after it, since next
  // would then run past the array. Both pieces share one announcement: three dots and four more
  // for the four bytes.
  const Bytes pieces[] = {{0xF0, 0x43}, {0x10, 0xF7}, {}};
  size_t next = 0;
  SendBytesInPieces(run, "PIECES", [&] { return std::span<const uint8_t>(pieces[next++]); });
  EXPECT_EQ(mpu.DataBytes(), (Bytes{0xF0, 0x43, 0x10, 0xF7}));
  EXPECT_EQ(Out(), "Sending PIECES.......\n");
}

TEST_F(SenderTest, EveryByteIsFollowedByTenMilliseconds) {
  SendHexText(run, "F0 7E 7F");
  ASSERT_EQ(mpu.writes.size(), 3u);
  EXPECT_EQ(mpu.writes[0].time_ms, 0u);
  EXPECT_EQ(mpu.writes[1].time_ms, 10u);
  EXPECT_EQ(mpu.writes[2].time_ms, 20u);
  // The last byte has its pause as well, so a following message starts at 30 ms and needs no pause
  // of its own ahead.
  EXPECT_EQ(clock.NowMs(), 30u);
  EXPECT_EQ(clock.delays, (std::vector<uint32_t>{10, 10, 10}));
}

TEST_F(SenderTest, EchoDependsOnTheOutputMode) {
  SendMessage(run, "F0 09 F7", "TEST=1");
  EXPECT_EQ(Out(), "Sending TEST=1......\n");

  console.Clear();
  run.verbose_mode = true;
  SendMessage(run, "F0 09 F7", "TEST=1");
  EXPECT_EQ(Out(), "Sending TEST=1... F0 09 F7\n");

  console.Clear();
  run.quiet_mode = true;  // quiet wins over verbose
  SendMessage(run, "F0 09 F7", "TEST=1");
  EXPECT_EQ(Out(), "");
  // The writes were not cleared between the three sends, so this counts 3 x 3 bytes, and the time
  // below is 9 x 10 ms.
  EXPECT_EQ(mpu.DataBytes().size(), 9u);
  EXPECT_EQ(clock.NowMs(), 90u);  // the pauses stay in quiet mode
}

TEST_F(SenderTest, TextWithoutDigitsStillEndsItsLine) {
  SendMessage(run, "XYZ", "NOTHING");
  EXPECT_EQ(Out(), "Sending NOTHING...\n");
  EXPECT_TRUE(mpu.writes.empty());
}

TEST_F(SenderTest, PendingDataGoesFirstAsAMessageOfItsOwn) {
  run.pending_data = "F07E7F0901F7";
  SendMessage(run, "F0 43 10 4C 00 00 7E 00 F7", "XG SYSTEM ON");
  // Pending data is announced by its own text, as it was given without spaces, and the command's
  // message by its label.
  EXPECT_EQ(Out(), "Sending F07E7F0901F7..." + std::string(6, '.') + "\n" +
                       "Sending XG SYSTEM ON..." + std::string(9, '.') + "\n");
  EXPECT_EQ(mpu.DataBytes(), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF0, 0x43, 0x10, 0x4C,
                                    0x00, 0x00, 0x7E, 0x00, 0xF7}));
  EXPECT_TRUE(run.pending_data.empty());
}

TEST_F(SenderTest, FinalFlushSendsOnlyPendingData) {
  // With neither pending data nor a message there is not even an empty line.
  SendMessage(run, "", "");
  EXPECT_EQ(Out(), "");
  EXPECT_TRUE(mpu.writes.empty());

  run.pending_data = "F7";
  SendMessage(run, "", "");
  EXPECT_EQ(Out(), "Sending F7....\n");
  EXPECT_EQ(mpu.DataBytes(), Bytes{0xF7});
}

TEST_F(SenderTest, LongAnnouncementsAreShownWhole) {
  run.pending_data = std::string(300, '0');
  SendMessage(run, "", "");
  // 300 digits make 150 bytes, hence 150 dots after the announcement's three.
  EXPECT_EQ(Out(), "Sending " + std::string(300, '0') + "..." + std::string(150, '.') + "\n");
  EXPECT_EQ(mpu.DataBytes().size(), 150u);
}

TEST_F(SenderTest, BusyInterfaceIsPolledEveryTenMilliseconds) {
  mpu.busy_until_ms = 35;
  SendHexText(run, "F0");
  ASSERT_EQ(mpu.writes.size(), 1u);
  EXPECT_EQ(mpu.writes[0].time_ms, 40u);  // polls at 0, 10, 20, 30 busy; 40 ready
  // Four delays are the waits between polls, the fifth is the pause after the byte.
  EXPECT_EQ(clock.delays, (std::vector<uint32_t>{10, 10, 10, 10, 10}));
}

TEST_F(SenderTest, InterfaceBusyForTwoSecondsEndsTheRun) {
  mpu.busy_forever = true;
  try {
    SendHexText(run, "F0 F7");
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    EXPECT_EQ(stop.report(), "ERROR: MPU-401 not responding.");
  }
  EXPECT_TRUE(mpu.writes.empty());
  EXPECT_EQ(clock.NowMs(), kOutputReadyLimitMs);
  // One read at 0 ms and one after each of the 200 waits of 10 ms; the poll at the limit itself
  // still counts.
  EXPECT_EQ(mpu.status_reads, 201);
}

TEST_F(SenderTest, ReadyCheckIsOneStatusRead) {
  EXPECT_TRUE(PortIsReady(run));
  mpu.busy_forever = true;
  EXPECT_FALSE(PortIsReady(run));
  EXPECT_EQ(mpu.status_reads, 2);
}

TEST_F(SenderTest, PausesAreTheRunsSettings) {
  run.pauses.byte_us = 15'000;
  run.pauses.message_ms = 40;
  run.pending_data = "F7";
  SendMessage(run, "F0 F7", "TEST=1");
  ASSERT_EQ(mpu.writes.size(), 3u);
  // The message pause follows the byte pause of each message's last byte, pending data's too.
  EXPECT_EQ(clock.delays, (std::vector<uint32_t>{15, 40, 15, 15, 40}));
  // F7 leaves at 0, then 15 + 40 ms pass before F0 at 55; the next F7 follows after the byte pause
  // alone, at 70.
  EXPECT_EQ(mpu.writes[1].time_ms, 55u);
  EXPECT_EQ(mpu.writes[2].time_ms, 70u);
}

TEST_F(SenderTest, NoBytePauseStillWaitsForTheInterface) {
  run.pauses.byte_us = 0;
  SendHexText(run, "F0 7E");
  EXPECT_TRUE(clock.delays.empty());
  EXPECT_EQ(mpu.status_reads, 2);  // one ready check before each byte

  mpu.writes.clear();
  // The clock still stands at 0 here, so polls at 0, 10 and 20 find the interface busy and the one
  // at 30 finds it ready.
  mpu.busy_until_ms = 25;
  SendHexText(run, "F7");
  ASSERT_EQ(mpu.writes.size(), 1u);
  EXPECT_EQ(mpu.writes[0].time_ms, 30u);  // polled every 10 ms as with any pause

  mpu.busy_forever = true;
  EXPECT_THROW(SendHexText(run, "F7"), RunStop);
  // The limit is counted from the start of this wait, at 30 ms, not from the start of the run.
  EXPECT_EQ(clock.NowMs(), 30u + kOutputReadyLimitMs);
}

// Raw data: a GS reset (right), a DT1 whose checksum should be 0B, a program change.
constexpr const char* kRightGs = "F0 41 10 42 12 40 00 7F 00 41 F7";
// The bytes from 40 to 04 add up to 75h, and 80h less 75h is 0Bh, so the 00 before F7 is wrong.
constexpr const char* kWrongGs = "F0 41 10 42 12 40 01 30 04 00 F7";
const std::string kWrongGsWarning =
    "WARNING: Bad checksum in F0 41 10 42 12 40 01 30 04 00 F7: 00h, should be 0Bh (not sent; "
    "--checksums=fix sends it mended)\n";

TEST_F(SenderTest, PendingDataLosesItsMessagesWithAWrongChecksumAndKeepsTheRest) {
  // Raw data is split into messages before the check, so each wrong one drops out alone and the
  // program change between them survives. The two dropped messages and the lone digit make three
  // refusals.
  run.pending_data = std::string(kRightGs) + kWrongGs + "C0 05" + kWrongGs + "7";
  SendMessage(run, "F0 7E 7F 09 01 F7", "GM SYSTEM ON");
  EXPECT_EQ(mpu.DataBytes(), testing::HexBytes(std::string(kRightGs) + "C0 05 F0 7E 7F 09 01 F7"));
  EXPECT_EQ(console.err(),
            kWrongGsWarning + kWrongGsWarning + "WARNING: Incomplete byte not sent: 7\n");
  EXPECT_EQ(run.refusals, 3);
  EXPECT_TRUE(run.pending_data.empty());
}

TEST_F(SenderTest, ChecksumModesFixOrLeaveWhatCheckKeepsBack) {
  const struct {
    ChecksumMode mode;
    const char* sent;
    const char* out;  // verbose, after the warning if any
    int refusals;
  } cases[] = {
      {ChecksumMode::kCheck, "", "", 1},
      {ChecksumMode::kFix, "F0 41 10 42 12 40 01 30 04 0B F7",
       "Checksum mended in F0 41 10 42 12 40 01 30 04 00 F7: 00h to 0Bh.\n"
       "Sending F0 41 10 42 12 40 01 30 04 0B F7... F0 41 10 42 12 40 01 30 04 0B F7\n",
       0},
      {ChecksumMode::kOff, kWrongGs,
       "Sending F0 41 10 42 12 40 01 30 04 00 F7... F0 41 10 42 12 40 01 30 04 00 F7\n", 0},
  };
  run.verbose_mode = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    mpu.writes.clear();
    console.Clear();
    run.refusals = 0;
    run.checksums = c.mode;
    run.pending_data = kWrongGs;
    SendMessage(run, "", "");
    EXPECT_EQ(mpu.DataBytes(), testing::HexBytes(c.sent));
    EXPECT_EQ(Out(), (c.refusals ? kWrongGsWarning : "") + c.out);
    EXPECT_EQ(run.refusals, c.refusals);

    // A message given as bytes: named by where it stands.
    mpu.writes.clear();
    console.Clear();
    run.refusals = 0;
    // The last argument takes the place of the hex text in warnings; the label before it is for
    // the announcement.
    SendBytes(run, testing::HexBytes(kWrongGs), "SYSEX MESSAGE 2 OF 2", "message 2 of d.syx");
    EXPECT_EQ(mpu.DataBytes(), testing::HexBytes(c.sent));
    EXPECT_EQ(run.refusals, c.refusals);
  }
  // The loop ends with kOff, which would send the message without a warning.
  run.checksums = ChecksumMode::kCheck;
  console.Clear();
  SendBytes(run, testing::HexBytes(kWrongGs), "SYSEX MESSAGE 2 OF 2", "message 2 of d.syx");
  EXPECT_EQ(console.err(),
            "WARNING: Bad checksum in message 2 of d.syx: 00h, should be 0Bh (not sent; "
            "--checksums=fix sends it mended)\n");
}

TEST_F(SenderTest, AMessageThatCannotBeCheckedWholeGoesAsItIsAndVerboseModeSaysSo) {
  run.verbose_mode = true;
  // Its end not yet given: it leaves before a command's message.
  run.pending_data = "F0 41 10 42 12 40 01 30";
  SendMessage(run, "F0 7E 7F 09 01 F7", "GM SYSTEM ON");
  EXPECT_EQ(mpu.DataBytes().size(), 8u + 6u);
  EXPECT_TRUE(Out().starts_with(
      "Checksum not checked: F0 41 10 42 12 40 01 30 leaves before its end.\nSending "));
  EXPECT_EQ(run.refusals, 0);

  // Longer than 1 MiB: a dump whose checksum is wrong goes unchecked.
  console.Clear();
  mpu.writes.clear();
  // Without a byte pause the dump of over a million bytes adds no delays to the clock's list.
  run.pauses.byte_us = 0;
  run.quiet_mode = false;
  testing::Bytes dump = testing::HexBytes("F0 43 00 4C 00 00 00 00 00");
  // Filled up to the limit, then two bytes more, so the dump is just too long to be checked.
  dump.resize(kLongestCheckedMessage, 0x01);
  dump.push_back(0x7F);
  dump.push_back(0xF7);
  SendBytes(run, dump, "SYSEX MESSAGE 1 OF 1", "message 1 of big.syx");
  EXPECT_EQ(mpu.DataBytes().size(), dump.size());
  EXPECT_EQ(console.err(), "");
  EXPECT_TRUE(console.out().starts_with(
      "Checksum not checked in message 1 of big.syx: longer than 1 MiB.\nSending SYSEX"));
}

TEST_F(SenderTest, TheCommandsOwnMessagesAreNeverChecked) {
  // A command sends what it built, even a message that raw data would not get past.
  SendMessage(run, kWrongGs, "TEST=1");
  // The mode is still the default one, under which the same text in pending_data is kept back.
  EXPECT_EQ(mpu.DataBytes(), testing::HexBytes(kWrongGs));
  EXPECT_EQ(run.refusals, 0);
}

// Chunks are counted within one message: a 300-byte SysEx at a chunk of 128 has its chunk
// pauses after bytes 128 and 256 only, and the next message counts afresh.
TEST_F(SenderTest, ChunkPausesFallWithinEachMessage) {
  run.pauses = Pauses{.byte_us = 1000, .chunk_bytes = 128, .chunk_pause_ms = 25};
  std::string sysex = "F0 7D";
  // Two bytes ahead, 297 here and the closing F7 make 300.
  for (int i = 0; i < 297; ++i) sysex += " 01";
  sysex += " F7";
  run.pending_data = "C0 05";  // a message of its own ahead: 2 bytes
  SendMessage(run, sysex, "LONG");
  SendMessage(run, sysex, "LONG");
  std::vector<uint32_t> message(300, 1);
  // Index 127 is the delay after byte 128. The chunk pause replaces the byte pause there: 25 ms,
  // not 1 + 25.
  message[127] = message[255] = 25;
  std::vector<uint32_t> expected = {1, 1};
  expected.insert(expected.end(), message.begin(), message.end());
  expected.insert(expected.end(), message.begin(), message.end());
  EXPECT_EQ(clock.delays, expected);

  // Raw data of several messages counts each from its status byte.
  clock.delays.clear();
  run.pauses = Pauses{.byte_us = 1000, .chunk_bytes = 2, .chunk_pause_ms = 25};
  run.pending_data = "90 3C 40 F0 01 02 F7 F8";
  SendMessage(run, "", "");
  // By message: 90 3C 40 gives 1, 25, 1; F0 01 02 F7 gives 1, 25, 1, 25; F8 gives 1. A count
  // running through would put 25 after F0, the fourth byte.
  EXPECT_EQ(clock.delays, (std::vector<uint32_t>{1, 25, 1, 1, 25, 1, 25, 1}));
}

TEST_F(SenderTest, TheBytePauseTakesFractionsOfAMillisecond) {
  run.pauses.byte_us = 320;  // one byte's time on the MIDI wire
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += "01 ";
  SendHexText(run, bytes);
  ASSERT_EQ(mpu.writes.size(), 100u);
  EXPECT_EQ(mpu.writes[25].time_ms, 8u);   // 25 x 0.32 ms
  // time_ms drops the fraction, while the clock itself keeps microseconds: after the hundredth
  // pause it stands at exactly 100 x 320.
  EXPECT_EQ(mpu.writes[99].time_ms, 31u);  // 99 x 0.32 = 31.68 ms
  EXPECT_EQ(clock.NowUs(), 32'000u);
  EXPECT_TRUE(clock.delays.empty()) << "no whole millisecond asked";
}

TEST(DescribePauses, SaysEveryPauseInForce) {
  EXPECT_EQ(DescribePauses(Pauses{}), "Pauses: 10 ms after each byte, 0 ms after each message.");
  EXPECT_EQ(DescribePauses(Pauses{.byte_us = 320, .message_ms = 40}),
            "Pauses: 0.32 ms after each byte, 40 ms after each message.");
  // A chunk of one byte is worded as "every byte", without a number.
  EXPECT_EQ(DescribePauses(Pauses{.byte_us = 0, .chunk_bytes = 1, .chunk_pause_ms = 3}),
            "Pauses: 0 ms after each byte (3 ms after every byte of a message), 0 ms after each "
            "message.");
  // The argument is in microseconds, and zeros at the end of the fraction are left out.
  EXPECT_EQ(FormatMilliseconds(1'000'000), "1000");
  EXPECT_EQ(FormatMilliseconds(5), "0.005");
  EXPECT_EQ(FormatMilliseconds(1500), "1.5");
}

}  // namespace
}  // namespace kelvane
