// Tests for SysEx files: the check of the whole file, the messages sent, the announcements.
#include "commands/sysex_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "commands/interpreter.h"
#include "common/hex.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::Bytes;

using testing::ByteString;

// A byte file is split into its messages exactly as they stand, or refused where it is no
// MIDI stream; a last message the end cuts short is its tail.
TEST(ByteStreamMessages, SplitsAnyMidiStreamAsItStands) {
  const struct {
    std::string hex;
    std::vector<std::string> messages;
    std::optional<std::string> fault;
    size_t tail;
  } cases[] = {
      {"F0 7E 7F 09 01 F7", {"F0 7E 7F 09 01 F7"}, std::nullopt, 0},
      {"F0 F7 F0 00 F7", {"F0 F7", "F0 00 F7"}, std::nullopt, 0},
      // Channel messages, running status, system common and real-time, in any order.
      {"C0 01 B0 07 64 0A 20 F8 F0 43 10 4C 00 00 7E 00 F7 F2 00 01 F6 FE",
       {"C0 01", "B0 07 64", "0A 20", "F8", "F0 43 10 4C 00 00 7E 00 F7", "F2 00 01", "F6", "FE"},
       std::nullopt,
       0},
      {"C0 01 02 03", {"C0 01", "02", "03"}, std::nullopt, 0},  // program changes, running
      // A real-time byte inside a message is part of it.
      {"F0 43 F8 10 F7 90 3C F8 40", {"F0 43 F8 10 F7", "90 3C F8 40"}, std::nullopt, 0},
      // The end cuts the last message: its bytes are the tail.
      {"C0 01 F0 43 10 4C", {"C0 01"}, std::nullopt, 4},
      {"F0 43 10 F8", {}, std::nullopt, 4},
      {"B0 07", {}, std::nullopt, 2},
      // No MIDI stream: a data byte with no status in force, an undefined status byte.
      {"3C 40", {}, "byte 0 is 3Ch", 0},
      {"F0 F7 00", {"F0 F7"}, "byte 2 is 00h", 0},  // a SysEx ends running status
      {"F2 00 00 01", {"F2 00 00"}, "byte 3 is 01h", 0},
      {"C0 01 F4", {"C0 01"}, "byte 2 is F4h", 0},
      {"F5", {}, "byte 0 is F5h", 0},
      {"F0 43 F9 F7", {}, "byte 2 is F9h", 0},
      {"90 3C FD 40", {}, "byte 2 is FDh", 0},
      // Nor is a message that a status byte cuts short, or an end with no start.
      {"F0 43 10 90 3C 40", {}, "byte 3 is 90h", 0},
      {"C0 01 B0 07 C0 01", {"C0 01"}, "byte 4 is C0h", 0},
      {"F0 F7 F7", {"F0 F7"}, "byte 2 is F7h", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::string bytes = testing::HexByteString(c.hex);
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
    ByteStreamMessages messages(span);
    std::vector<std::string> found;
    for (std::span<const uint8_t> message = messages.Next(); !message.empty();
         message = messages.Next()) {
      found.push_back(FormatHexBytes(message));
    }
    EXPECT_EQ(found, c.messages);
    EXPECT_EQ(messages.fault(), c.fault);
    EXPECT_EQ(messages.tail(), c.tail);
    const ByteFileCheck check = CheckByteFile(span);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.messages, c.messages.size());
  }
  EXPECT_EQ(CheckByteFile({}).fault, "no message");
}

class SysExFileTest : public testing::RunFixture {
 protected:
  // File names in the tests are relative to this folder, which is also the working directory.
  testing::TempFolder dir{testing::TempFolder::kAsWorkingDirectory};
};

// The waiting C0 00 goes out first, as a write of its own and not joined to the first message. The
// dots again come to the byte count plus three: 5 for two bytes, 9 for six, 12 for nine.
TEST_F(SysExFileTest, EachMessageIsSentAsItsOwnAfterPendingData) {
  const Bytes gm_on{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  const Bytes xg_on{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
  dir.Write("Preset.SYX", ByteString(gm_on) + ByteString(xg_on));
  run.pending_data = "C000";
  ProcessItem(run, "preset.syx");
  Bytes expected{0xC0, 0x00};
  expected.insert(expected.end(), gm_on.begin(), gm_on.end());
  expected.insert(expected.end(), xg_on.begin(), xg_on.end());
  EXPECT_EQ(mpu.DataBytes(), expected);
  EXPECT_EQ(Out(),
            "Reading file Preset.SYX.\nSending C000.....\n"
            "Sending SYSEX MESSAGE 1 OF 2........."
            "\nSending SYSEX MESSAGE 2 OF 2............\n");
  EXPECT_EQ(run.refusals, 0);
}

// The first dot is for F0, which only waits as data. After the name come the announcement's dot
// and the item's; the messages add none of their own in quiet mode. The seven bytes are the
// waiting F0 and the six of the file.
TEST_F(SysExFileTest, InQuietModeTheFileIsAnnouncedAndEarnsOneDot) {
  dir.Write("gm.syx", "\xF0\x7E\x7F\x09\x01\xF7");
  run.quiet_mode = true;
  ProcessItem(run, "F0");
  ProcessItem(run, "gm.syx");
  EXPECT_EQ(Out(), ".\nReading file gm.syx..");
  EXPECT_EQ(mpu.DataBytes().size(), 7u);
}

TEST_F(SysExFileTest, TheSameLookupAsScripts) {
  dir.Write("gm.syx", "\xF0\x7E\x7F\x09\x01\xF7");
  dir.Write("Sub/XG.Syx", ByteString({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}));
  ProcessItem(run, "GM.SYX");
  ProcessItem(run, "sub/xg.syx");
  EXPECT_EQ(mpu.DataBytes().size(), 6u + 9u);
  EXPECT_NE(Out().find("Reading file Sub/XG.Syx.\n"), std::string::npos);
  // A .CFG name is tried first, so a script called GM.SYX.CFG would win: the name as found
  // decides the kind.
  dir.Write("gm.syx.cfg", "XG_RESET\r\n");
  mpu.writes.clear();
  ProcessItem(run, "gm.syx");
  // Nine bytes are the XG reset from the script; the SysEx file would have sent six.
  EXPECT_EQ(mpu.DataBytes().size(), 9u);
}

TEST_F(SysExFileTest, AnInvalidFileSendsNothingAndWarns) {
  const struct {
    const char* name;
    std::string content;
    std::string warning;
  } cases[] = {
      {"bad.syx", std::string("\xF0\x43\x10\xF7\xF0\x43\xF5\xF7", 8),
       "Invalid SysEx file bad.syx: byte 6 is F5h"},
      {"data.syx", std::string("\x3C\xF0\x43\x10\xF7", 5),
       "Invalid SysEx file data.syx: byte 0 is 3Ch"},
      {"empty.syx", "", "Invalid SysEx file empty.syx: no message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.name, c.content);
    run.pending_data = "F7";
    EXPECT_TRUE(Send(c.name).empty());
    EXPECT_EQ(Out(), "Reading file " + std::string(c.name) + ".\nWARNING: " + c.warning + "\n");
    EXPECT_EQ(run.pending_data, "F7");  // stays waiting
  }
  EXPECT_EQ(run.refusals, 3);
}

// Any MIDI stream is sent message by message, each with the pauses of a message; a last
// message cut short is left out with one warning (status 3).
TEST_F(SysExFileTest, MixedMessagesAreSentAndACutTailWarns) {
  dir.Write("mixed.syx", testing::HexByteString("F0 43 10 4C 00 00 7E 00 F7 C0 05 B0 07 64 F8"));
  run.pauses.message_ms = 7;
  ProcessItem(run, "mixed.syx");
  EXPECT_EQ(mpu.DataBytes(), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7, 0xC0,
                                    0x05, 0xB0, 0x07, 0x64, 0xF8}));
  EXPECT_EQ(
      Out(),
      "Reading file mixed.syx.\nSending SYSEX MESSAGE 1 OF 4............\n"
      "Sending MESSAGE 2 OF 4.....\nSending MESSAGE 3 OF 4......\nSending MESSAGE 4 OF 4....\n");
  EXPECT_EQ(run.refusals, 0);
  // The message pause after each of the four.
  EXPECT_EQ(std::count(clock.delays.begin(), clock.delays.end(), 7u), 4);

  dir.Write("dump.syx", testing::HexByteString("C0 05 F0 43 10 4C 00 00"));
  EXPECT_EQ(Send("dump.syx"), (Bytes{0xC0, 0x05}));
  EXPECT_EQ(Out(),
            "Reading file dump.syx.\nSending MESSAGE 1 OF 1.....\n"
            "WARNING: dump.syx ends inside a message: its last 6 bytes not sent\n");
  EXPECT_EQ(run.refusals, 1);
}

TEST_F(SysExFileTest, AFileOverOneMebibyteIsRefusedUnread) {
  dir.Write("big.syx", "");
  // resize_file sets the length without content being written: 1048577 bytes, one over the limit.
  std::filesystem::resize_file(dir / "big.syx", kMaxSysExFileBytes + 1);
  EXPECT_TRUE(Send("big.syx").empty());
  EXPECT_EQ(Out(), "Reading file big.syx.\nWARNING: SysEx file too large: big.syx\n");

  // Exactly the limit is fine.
  std::string content(kMaxSysExFileBytes, '\0');
  content.front() = '\xF0';
  content.back() = '\xF7';
  dir.Write("big.syx", content);
  run.quiet_mode = true;
  EXPECT_EQ(Send("big.syx").size(), kMaxSysExFileBytes);
}

// The name is not hex data, and the .syx ending marks it as a file's, so the warning is "File not
// found" and not the one for an unknown command. The data already waiting is neither sent nor
// dropped.
TEST_F(SysExFileTest, ASyxNameThatNamesNoFileWarns) {
  run.pending_data = "F7";
  EXPECT_TRUE(Send("missing.syx").empty());
  EXPECT_EQ(Out(), "WARNING: File not found: missing.syx\n");
  EXPECT_EQ(run.pending_data, "F7");
}

}  // namespace
}  // namespace kelvane
