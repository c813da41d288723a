// Tests for SysEx files: the check of the whole file, the messages sent, the announcements.
#include "commands/sysex_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/interpreter.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::Bytes;

using testing::ByteString;

// The message count covers those completed before the fault, so F0 F7 00 reports byte 2 and still
// counts one.
TEST(SysExScanner, FindsTheFirstFaultWithItsOffset) {
  const struct {
    Bytes bytes;
    std::optional<std::string> fault;
    size_t messages;
  } cases[] = {
      {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, std::nullopt, 1},
      {{0xF0, 0xF7, 0xF0, 0x00, 0xF7}, std::nullopt, 2},
      {{}, "no message", 0},
      {{0xF0, 0x43, 0x10}, "ends inside a message", 0},
      {{0x90, 0x3C, 0x40}, "byte 0 is 90", 0},        // no SysEx message at all
      {{0xF0, 0x43, 0x80, 0xF7}, "byte 2 is 80", 0},  // a status byte inside
      {{0xF0, 0x43, 0xF0, 0xF7}, "byte 2 is F0", 0},  // a second start inside
      {{0xF0, 0x43, 0xF8, 0xF7}, "byte 2 is F8", 0},  // a real-time byte inside
      {{0xF0, 0xF7, 0x00}, "byte 2 is 00", 1},        // a data byte between messages
      {{0xF0, 0xF7, 0xF7}, "byte 2 is F7", 1},        // an end without a start
      {{0xF0, 0xF7, 0x0A}, "byte 2 is 0A", 1},        // a line end after the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    SysExScanner scanner;
    // Fed in two pieces, split in the middle: a piece boundary changes nothing.
    const std::span<const uint8_t> bytes(c.bytes);
    // In F0 43 80 F7 the split falls right before the bad byte. "byte 2" is then the first byte of
    // the second piece, which comes out right only if the offset and the state inside a message
    // carry over between calls.
    scanner.Feed(bytes.first(bytes.size() / 2));
    scanner.Feed(bytes.subspan(bytes.size() / 2));
    EXPECT_EQ(scanner.Fault(), c.fault);
    EXPECT_EQ(scanner.messages(), c.messages);
  }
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

// The first file starts with a valid message, F0 43 10 F7, and goes wrong at byte 6. Nothing is
// sent even so, because the check covers the whole file before the first message goes out.
TEST_F(SysExFileTest, AnInvalidFileSendsNothingAndWarns) {
  const struct {
    const char* name;
    std::string content;
    std::string warning;
  } cases[] = {
      {"bad.syx", std::string("\xF0\x43\x10\xF7\xF0\x43\x90\xF7", 8),
       "Invalid SysEx file bad.syx: byte 6 is 90"},
      {"open.syx", "\xF0\x43\x10", "Invalid SysEx file open.syx: ends inside a message"},
      {"empty.syx", "", "Invalid SysEx file empty.syx: no message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.name, c.content);
    // Data that waits shows a send that should not happen: any message sent would take it along
    // and leave pending_data empty.
    run.pending_data = "F7";
    EXPECT_TRUE(Send(c.name).empty());
    EXPECT_EQ(Out(), "Reading file " + std::string(c.name) + ".\nWARNING: " + c.warning + "\n");
    EXPECT_EQ(run.pending_data, "F7");  // stays waiting
  }
  // One refusal for each of the three files, counted over the whole loop because `run` is shared
  // by its passes.
  EXPECT_EQ(run.refusals, 3);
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
