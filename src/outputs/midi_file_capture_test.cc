// Tests for the MIDI file capture: encoding, timing, lengths, and an early end.
#include "outputs/midi_file_capture.h"

#include <gtest/gtest.h>

#include <string>

#include "common/stop.h"
#include "system/virtual_clock.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/midi_file_reader.h"
#include "testing/stops.h"

namespace kelvane {
namespace {

using ::kelvane::testing::ByteString;
using ::kelvane::testing::ReadEvent;
using ::kelvane::testing::ReadMidiFile;
using ::kelvane::testing::ReadWholeFile;

// Captures bytes into a real file in a temporary folder and reads it back to compare events, times
// and the replayed bytes. The clock is virtual and moves only when a test delays it, so expected
// times are exact sums of the pauses. A capture must be finished or destroyed before its file is
// read, since events are held in memory and the track length is patched last; hence the inner
// blocks. The encoding tests call the encoders directly and need no file.
class MidiFileCaptureTest : public ::testing::Test {
 protected:
  // Sends each byte and pauses `pause_ms` after it, as the sender does.
  void Send(MidiFileCapture& capture, const std::string& bytes, uint32_t pause_ms = 10) {
    for (char byte : bytes) {
      capture.Put(static_cast<uint8_t>(byte));
      // The pause follows the byte, so the first byte goes at the present time and the clock ends
      // one pause after the last.
      clock_.DelayMs(pause_ms);
    }
  }

  testing::TempFolder folder_;
  std::string path_ = folder_ / "capture.mid";
  VirtualClock clock_;
};

TEST(MidiFileEncoding, VariableLengthQuantities) {
  // The values sit on both sides of each step in length, seven bits to a byte. For 0x80 the low
  // seven bits give 00, the remaining 1 gets the continuation bit, and the result is 81 00.
  const struct {
    uint32_t value;
    std::string encoded;
  } kCases[] = {
      {0, ByteString({0x00})},
      {0x7F, ByteString({0x7F})},
      {0x80, ByteString({0x81, 0x00})},
      {0x2000, ByteString({0xC0, 0x00})},
      {0x3FFF, ByteString({0xFF, 0x7F})},
      {0x4000, ByteString({0x81, 0x80, 0x00})},
      {0x1FFFFF, ByteString({0xFF, 0xFF, 0x7F})},
      {0x200000, ByteString({0x81, 0x80, 0x80, 0x00})},
      {kMaxDeltaTicks, ByteString({0xFF, 0xFF, 0xFF, 0x7F})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(EncodeVariableLength(c.value), c.encoded);
  }
}

TEST(MidiFileEncoding, EventsByKind) {
  // The length leaves out the F0: 200 data bytes and the F7 make 201, or 0xC9, which takes two
  // bytes, 81 49.
  const std::string long_sysex = "\xF0" + std::string(200, '\x01') + "\xF7";
  const struct {
    const char* name;
    std::string encoded;
    std::string expected;
  } kCases[] = {
      {"channel message", EncodeShortMessage(ByteString({0x90, 0x3C, 0x40})),
       ByteString({0x90, 0x3C, 0x40})},
      {"system common message", EncodeShortMessage(ByteString({0xF3, 0x05})),
       ByteString({0xF7, 0x02, 0xF3, 0x05})},
      {"real-time message", EncodeShortMessage(ByteString({0xF8})), ByteString({0xF7, 0x01, 0xF8})},
      {"system exclusive", EncodeSysEx(ByteString({0xF0, 0x7E, 0x7F, 0xF7}), SysExPart::kWhole),
       ByteString({0xF0, 0x03, 0x7E, 0x7F, 0xF7})},
      {"long system exclusive", EncodeSysEx(long_sysex, SysExPart::kWhole),
       ByteString({0xF0, 0x81, 0x49}) + long_sysex.substr(1)},
      {"first part", EncodeSysEx(ByteString({0xF0, 0x43}), SysExPart::kFirst),
       ByteString({0xF0, 0x01, 0x43})},
      {"a later part continues", EncodeSysEx(ByteString({0x10, 0xF7}), SysExPart::kLast),
       ByteString({0xF7, 0x02, 0x10, 0xF7})},
      {"escape", EncodeEscape(ByteString({0xF0, 0x43})), ByteString({0xF7, 0x02, 0xF0, 0x43})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoded, c.expected);
  }
}

TEST(MidiFileEncoding, HeaderSaysFormat0OneTrackAndDivision) {
  EXPECT_EQ(FileStart(), "MThd" + ByteString({0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8}) + "MTrk" +
                             ByteString({0, 0, 0, 0}));
}

TEST_F(MidiFileCaptureTest, EventsAtTheMillisecondTheirFirstByteWasSent) {
  {
    // Finish closes the file, so the destructor at the end of the block has nothing left to do.
    MidiFileCapture capture(path_, clock_);
    clock_.DelayMs(10);
    Send(capture, ByteString({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    clock_.DelayMs(500);
    // The second controller change comes without a status byte (running status); the capture is
    // expected to write it out with B0 restored.
    Send(capture, ByteString({0xB0, 0x00, 0x7F, 0x20, 0x01}));
    // A lone data byte starts a message that never completes, so it comes out only when Finish
    // flushes the parser, as an escape.
    Send(capture, ByteString({0x3C}), 1);
    capture.Finish();
  }
  const auto contents = ReadMidiFile(ReadWholeFile(path_));
  ASSERT_EQ(contents.error, "");
  EXPECT_EQ(contents.division, kTicksPerQuarter);
  EXPECT_EQ(contents.tempos, std::vector<uint32_t>{kMicrosecondsPerQuarter});
  // Six bytes at 10 ms each take the clock from 10 to 70, and the 500 ms pause to 570. The next
  // three bytes end at 600, the two after them at 620.
  const std::vector<ReadEvent> expected{
      {10, 0xF0, ByteString({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7})},
      {570, 0xB0, ByteString({0xB0, 0x00, 0x7F})},
      {600, 0xB0, ByteString({0xB0, 0x20, 0x01})},
      {620, 0xF7, ByteString({0x3C})},
  };
  EXPECT_EQ(contents.events, expected);
  EXPECT_EQ(contents.end_ms, 621);  // the pause after the last byte counts
}

TEST_F(MidiFileCaptureTest, GapLongerThanOneDeltaTimeKeepsItsLength) {
  {
    MidiFileCapture capture(path_, clock_);
    // This is 258,045 ms more than kMaxDeltaTicks, so one empty text event carries the maximum and
    // the real event carries the rest.
    for (int i = 0; i < 4100; ++i) clock_.DelayMs(65535);  // 268,693,500 ms in all
    Send(capture, ByteString({0xF8}), 0);
    capture.Finish();
  }
  const auto contents = ReadMidiFile(ReadWholeFile(path_));
  ASSERT_EQ(contents.error, "");
  // The filler must not show up as an event of its own, only in the time of the one that follows.
  ASSERT_EQ(contents.events.size(), 1u);
  EXPECT_EQ(contents.events[0].time_ms, 4100.0 * 65535);
}

TEST_F(MidiFileCaptureTest, LongRunIsWrittenInBlocksWithTheRightTrackLength) {
  std::string sent;
  // Each message takes four bytes in the track, one for the delta time and three of its own: about
  // 160,000 bytes, so Put flushes twice before Finish writes the remainder. The mask keeps the
  // note number a data byte.
  for (int i = 0; i < 40000; ++i) sent += ByteString({0x90, i & 0x7F, 0x40});
  {
    MidiFileCapture capture(path_, clock_);
    Send(capture, sent, 1);
    capture.Finish();
  }
  const auto contents = ReadMidiFile(ReadWholeFile(path_));
  ASSERT_EQ(contents.error, "");
  EXPECT_EQ(contents.replayed, sent);
  // At one byte per millisecond a byte's index is its time, and the last message starts three
  // bytes before the end.
  EXPECT_EQ(contents.events.back().time_ms, sent.size() - 3);
}

// A SysEx longer than an event holds is an F0 event and F7 continuations, each at the time
// of its first byte: no length past 64 KiB (none could pass 28 bits), and the same replay.
TEST_F(MidiFileCaptureTest, LongSysExGoesInPartsOfAtMost64KiB) {
  const std::string sent = "\xF0" + std::string(150'000, '\x01') + "\xF7";
  {
    MidiFileCapture capture(path_, clock_);
    Send(capture, sent, 1);
    capture.Finish();
  }
  const auto contents = ReadMidiFile(ReadWholeFile(path_));
  ASSERT_EQ(contents.error, "");
  EXPECT_EQ(contents.replayed, sent);
  // The first part counts its F0 among the 65,536 bytes. Two full parts leave 150,000 - 65,535 -
  // 65,536 = 18,929 data bytes and the F7 for the third.
  const std::vector<ReadEvent> expected{
      {0, 0xF0, "\xF0" + std::string(65'535, '\x01')},
      {65'536, 0xF7, std::string(65'536, '\x01')},
      {131'072, 0xF7, std::string(18'929, '\x01') + "\xF7"},
  };
  // Compared as a bool so that a failure reports the number of events instead of the long lists.
  EXPECT_TRUE(contents.events == expected) << contents.events.size() << " events";
}

TEST_F(MidiFileCaptureTest, FileLeftWithoutFinishIsCompleted) {
  {
    MidiFileCapture capture(path_, clock_);
    // The SysEx is left open on purpose: the destructor has to flush its two bytes from the parser
    // as well as end the track.
    Send(capture, ByteString({0x90, 0x3C, 0x40, 0xF0, 0x43}));
  }
  const auto contents = ReadMidiFile(ReadWholeFile(path_));
  ASSERT_EQ(contents.error, "");
  EXPECT_EQ(contents.replayed, ByteString({0x90, 0x3C, 0x40, 0xF0, 0x43}));
  EXPECT_EQ(contents.end_ms, 50);
}

TEST_F(MidiFileCaptureTest, ReaderRefusesDamagedFiles) {
  {
    MidiFileCapture capture(path_, clock_);
    Send(capture, ByteString({0x90, 0x3C, 0x40, 0xF8}));
    capture.Finish();
  }
  const std::string good = ReadWholeFile(path_);
  ASSERT_EQ(ReadMidiFile(good).error, "");
  // Overwrites as many bytes as it is given in a copy, so the file keeps its size and only the
  // chosen field is wrong.
  auto with = [&](size_t at, std::string bytes) {
    std::string damaged = good;
    return damaged.replace(at, bytes.size(), bytes);
  };
  // The end of track is four bytes: a delta time of 10 in one byte, then FF 2F 00. The three bytes
  // before it are the escaped F8, F7 01 F8.
  const size_t end_of_track = good.size() - 4;
  // Offset 21 is the low byte of the track length, offset 12 the start of the division.
  const struct {
    const char* name;
    std::string file;
  } kCases[] = {
      {"track length one short", with(21, ByteString({static_cast<uint8_t>(good[21]) - 1}))},
      {"cut off", good.substr(0, good.size() - 1)},
      {"bytes after the track", good + ByteString({0})},
      {"no end of track", with(end_of_track, ByteString({0, 0xF7, 0x01, 0xF8}))},
      {"real-time byte as an event", with(end_of_track - 3, ByteString({0xF8, 0x00, 0x00}))},
      {"SMPTE division", with(12, ByteString({0xE7, 0x28}))},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(ReadMidiFile(c.file).error, "");
  }
}

TEST(MidiFileCaptureErrors, OpenAndWriteFailuresNameThePathAndReason) {
  VirtualClock clock;
  // The constructor itself throws, so no capture exists to be completed afterwards.
  const RunStop opening =
      testing::StopOf([&] { MidiFileCapture("/nonexistent/setup.mid", clock); });
  EXPECT_EQ(opening.status(), kExitInterfaceFailure);
  EXPECT_EQ(opening.report(),
            "ERROR: cannot open output \"/nonexistent/setup.mid\": No such file or directory");
  // /dev/full opens and seeks like a file but refuses every write with ENOSPC.
  MidiFileCapture full("/dev/full", clock);
  // One byte stays far below the size of a block, so nothing is written here and the failure first
  // appears in Finish.
  full.Put(0xF8);
  // Finish closes the file even when it fails, so the destructor does not try the write again.
  const RunStop writing = testing::StopOf([&] { full.Finish(); });
  EXPECT_EQ(writing.status(), kExitInterfaceFailure);
  EXPECT_EQ(writing.report(), "ERROR: cannot write output \"/dev/full\": No space left on device");
}

}  // namespace
}  // namespace kelvane
