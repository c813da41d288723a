// Tests for the Standard MIDI File reader that --explain and .mid items share: hand-made
// files of each format and division, tempo maps, running status, SysEx packets and escapes.
#include "commands/midi_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/interpreter.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/midi_file_maker.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::BigEndian;
using testing::HexBytes;
using testing::HexByteString;
using testing::MakeMidiFile;
using testing::Quantity;

std::vector<MidiFileEvent> ReadAll(const std::string& file) {
  MidiFileReader reader(file);
  std::vector<MidiFileEvent> events;
  while (std::optional<MidiFileEvent> event = reader.Next()) events.push_back(*event);
  return events;
}

// Expected events as (microseconds, hex bytes).
void ExpectEvents(const std::vector<MidiFileEvent>& events,
                  const std::vector<std::pair<uint64_t, std::string>>& expected) {
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].time_us, expected[i].first);
    EXPECT_EQ(events[i].bytes, HexByteString(expected[i].second));
  }
}

// Two tracks merged by time, a tempo change in the first that holds for both, running status
// in the file written out, SysEx with its F0, F0 + F7 packets as they stand, an escape as it
// is, meta events left out; on a tie the earlier track first, then file order.
TEST(MidiFileReader, MergesTracksInTimeWithTheirTempo) {
  const std::string file = MakeMidiFile({{{0, "FF 01 03 61 62 63"},
                                          {10, "90 3C 40"},
                                          {5, "3E 40"},
                                          {0, "FF 51 03 0F 42 40"},
                                          {10, "80 3C 00"},
                                          {0, "F0 02 43 10"},
                                          {1, "F7 02 4C F7"}},
                                         {{5, "F0 03 43 10 F7"}, {20, "F7 02 F8 FA"}}});
  // 500 ticks a quarter: at 500000 us a tick is 1 ms, at 1000000 us 2 ms.
  ExpectEvents(ReadAll(file), {{5000, "F0 43 10 F7"},
                               {10000, "90 3C 40"},
                               {15000, "90 3E 40"},
                               {35000, "80 3C 00"},
                               {35000, "F0 43 10"},
                               {35000, "F8 FA"},
                               {37000, "4C F7"}});
}

// Format 2 plays its tracks one after the other, each from the end of the one before.
TEST(MidiFileReader, FormatTwoPlaysItsTracksInTurn) {
  const std::string file =
      MakeMidiFile({{{10, "C0 01"}, {20, "FF 2F 00"}}, {{5, "C0 02"}}}, 500, 2);
  ExpectEvents(ReadAll(file), {{10000, "C0 01"}, {35000, "C0 02"}});
}

// SMPTE divisions count frames a second times ticks a frame; -29 is 29.97 (drop-frame,
// 30000 frames in 1001 s): frame 300 is at 10.01 s, not at 10.34 s as at 29.
TEST(MidiFileReader, SmpteDivisionsAreFramesTimesTicks) {
  const struct {
    int8_t frames;
    uint8_t ticks;
    uint32_t delta;
    uint64_t time_us;
  } kCases[] = {
      {-24, 4, 96, 1000000},    {-25, 40, 1000, 1000000},
      {-30, 80, 2400, 1000000}, {-29, 100, 30000, 10010000},  // 29.97 frames a second, not 29
      {-29, 1, 30, 1001000},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(std::to_string(test.frames) + " " + std::to_string(test.ticks));
    const uint16_t division =
        static_cast<uint16_t>(static_cast<uint8_t>(test.frames) << 8 | test.ticks);
    ExpectEvents(ReadAll(MakeMidiFile({{{test.delta, "C0 01"}}}, division)),
                 {{test.time_us, "C0 01"}});
  }
}

TEST(MidiFileReader, RefusesWhatIsNoStandardMidiFile) {
  const std::string good = MakeMidiFile({{{0, "90 3C 40"}}});
  std::string long_chunk = good;
  long_chunk[21] = '\x20';  // the track's length past the end of the file
  const struct {
    const char* name;
    std::string bytes;
    std::string what;
  } kCases[] = {
      {"text", "MODE=XG\n", "no MThd header"},
      {"short", good.substr(0, 10), "no MThd header"},
      {"no tracks", good.substr(0, 14), "has 0 of its 1 tracks"},
      {"cut", good.substr(0, good.size() - 2), "chunk at byte 14 runs past the end"},
      {"length", long_chunk, "chunk at byte 14 runs past the end"},
      {"status", MakeMidiFile({{{0, "F1 00"}}}), "track 1 breaks off"},
      {"data", MakeMidiFile({{{0, "3C 40"}}}), "track 1 breaks off"},
      {"status in data", MakeMidiFile({{{0, "90 3C 90"}}}),
       "track 1 has a status byte inside a message"},
      {"quantity", MakeMidiFile({{{0, "F0 FF FF FF FF 7F"}}}), "track 1 breaks off"},
      {"event past the track", MakeMidiFile({{{0, "F0 10 43 10 F7"}}}), "track 1 breaks off"},
      {"division", MakeMidiFile({{{0, "90 3C 40"}}}, 0), "no time division"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    try {
      ReadAll(test.bytes);
      ADD_FAILURE() << "read";
    } catch (const MidiFileFault& fault) {
      EXPECT_EQ(fault.kind, MidiFileFault::Kind::kNotAMidiFile);
      EXPECT_EQ(fault.Message("x.mid"), "Not a MIDI file: x.mid (" + test.what + ")");
    }
  }
}

// An event more than a day after the start ends the reading, however the time got there: a
// long delta at the slowest tempo, or many of them, or SMPTE ticks. A day itself is read.
TEST(MidiFileReader, AnEventPastADayIsRefused) {
  const std::string slowest = "FF 51 03 FF FF FF";  // 16.7 s a quarter
  const struct {
    const char* name;
    std::string file;
    bool refused;
  } kCases[] = {
      {"a day exactly", MakeMidiFile({{{0, "C0 01"}, {86400000, "C0 02"}}}), false},
      {"a day and a millisecond", MakeMidiFile({{{86400001, "C0 02"}}}), true},
      {"slowest tempo, one long delta", MakeMidiFile({{{0, slowest}, {0x0FFFFFFF, "C0 01"}}}, 1),
       true},
      {"many deltas",
       MakeMidiFile(
           {{{0, slowest}, {0x0FFFFF, "C0 01"}, {0x0FFFFFFF, "C0 01"}, {0x0FFFFFFF, "C0 01"}}}, 1),
       true},
      {"SMPTE", MakeMidiFile({{{0x0FFFFFFF, "C0 01"}, {0x0FFFFFFF, "C0 01"}}}, 0xE701), true},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    MidiFileReader reader(test.file);
    try {
      while (reader.Next()) {
      }
      EXPECT_FALSE(test.refused);
    } catch (const MidiFileFault& fault) {
      EXPECT_TRUE(test.refused);
      EXPECT_EQ(fault.kind, MidiFileFault::Kind::kTooLong);
    }
  }
}

// The tracks are parts of the one copy in memory: 20,000 tracks cost no more than their
// bytes, and merging them stays in order.
TEST(MidiFileReader, ManyTracksAreReadFromTheOneCopy) {
  std::vector<testing::TrackEvents> tracks(20000);
  for (size_t i = 0; i < tracks.size(); ++i) {
    tracks[i] = {{static_cast<uint32_t>(tracks.size() - i), "C0 01"}};
  }
  const std::vector<MidiFileEvent> events = ReadAll(MakeMidiFile(tracks));
  ASSERT_EQ(events.size(), tracks.size());
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].time_us, (i + 1) * 1000);
}

// ---- .mid items ---------------------------------------------------------------------------

class MidiItemTest : public testing::RunFixture {
 protected:
  // The time of the first byte of each message sent, in order.
  std::vector<uint64_t> MessageTimes(const std::vector<size_t>& sizes) const {
    std::vector<uint64_t> times;
    std::vector<uint64_t> data;
    for (const auto& write : mpu.writes) {
      if (write.address == 0x330) data.push_back(write.time_ms);
    }
    size_t at = 0;
    for (size_t size : sizes) {
      if (at < data.size()) times.push_back(data[at]);
      at += size;
    }
    return times;
  }
  testing::TempFolder dir{testing::TempFolder::kAsWorkingDirectory};
};

// By default the setup: every event before the first Note On with a velocity above 0 (a
// Note On of velocity 0 is none), each at its time, and a line after the item.
TEST_F(MidiItemTest, TheSetupIsSentWithItsTimesAndTheNotesLeftOut) {
  dir.Write("Song.MID", MakeMidiFile({{{0, "F0 05 7E 7F 09 01 F7"},
                                       {100, "B0 07 64"},
                                       {0, "C0 05"},
                                       {150, "90 3C 00"},
                                       {50, "90 3C 40"},
                                       {10, "80 3C 00"}},
                                      {{120, "FF 01 02 61 62"}}}));
  run.pauses.byte_us = 0;
  ProcessItem(run, "song.mid");
  EXPECT_EQ(mpu.DataBytes(), HexBytes("F0 7E 7F 09 01 F7 B0 07 64 C0 05 90 3C 00"));
  EXPECT_EQ(MessageTimes({6, 3, 2, 3}), (std::vector<uint64_t>{0, 100, 100, 250}));
  EXPECT_EQ(Out(),
            "Reading file Song.MID.\n"
            "Sending F0 7E 7F 09 01 F7.........\nSending B0 07 64......\nSending C0 05.....\n"
            "Sending 90 3C 00......\n"
            "Sent the setup of Song.MID: 4 events before its first note (2 later events left "
            "out; --whole-mid sends them).\n");
  EXPECT_EQ(run.refusals, 0);

  // --whole-mid: everything, the notes at their times, and nothing more said.
  run.whole_mid = true;
  clock.delays.clear();
  EXPECT_EQ(Send("song.mid"), HexBytes("F0 7E 7F 09 01 F7 B0 07 64 C0 05 90 3C 00 90 3C 40 "
                                       "80 3C 00"));
  EXPECT_EQ(Out().find("Sent the setup"), std::string::npos);
}

// Pending raw data goes first; the pacing may put the sender behind, never ahead; a SysEx in
// an F0 event and F7 packets is one message, each packet at its time; an escape is sent as
// the bytes it holds, as raw data; verbose mode shows each event's time. The file's time 0 is the
// item's start less the run's start pause, as in its explained script.
TEST_F(MidiItemTest, PacketsAreOneMessageAndTheSenderIsNeverAhead) {
  dir.Write(
      "dump.midi",
      MakeMidiFile(
          {{{0, "F0 03 43 10 4C"}, {40, "F7 04 00 00 7E F7"}, {0, "F7 01 F8"}, {1, "C0 01"}}}));
  run.whole_mid = true;
  run.verbose_mode = true;
  run.pending_data = "F7";
  clock.DelayMs(100);  // the item starts 100 ms into the run
  ProcessItem(run, "DUMP.MIDI");
  EXPECT_EQ(mpu.DataBytes(), HexBytes("F7 F0 43 10 4C 00 00 7E F7 F8 C0 01"));
  // The file's time 0 is at 90. Pending data at 100 (10 ms), the SysEx from 110; its packet
  // is due at 130, but the first part ends at 150; the escape, due at 130 too, and the
  // program change, due at 131, each as soon as the pacing lets.
  EXPECT_EQ(MessageTimes({1, 4, 4, 1, 2}), (std::vector<uint64_t>{100, 110, 150, 190, 200}));
  EXPECT_EQ(Out(),
            "Reading file dump.midi.\nSending F7... F7\n"
            "Sending F0 43 10 4C at 0.000 ms... F0 43 10 4C 00 00 7E F7\n"
            "Sending F8... F8\nSending C0 01 at 41.000 ms... C0 01\n");
}

// What is no Standard MIDI File, or is too large, or holds no event, warns (status 3) and
// sends nothing of it, and the run goes on; a SysEx cut short by the end of the file is
// left out, with the rest sent.
TEST_F(MidiItemTest, FilesThatAreNoneOrEmptyWarnAndSendNothing) {
  const std::string good = MakeMidiFile({{{0, "C0 01"}}});
  const struct {
    std::string name;
    std::string file;
    std::string sent;
    std::string warning;
  } kCases[] = {
      {"text.mid", "MODE=XG\r\n", "", "Not a MIDI file: text.mid (no MThd header)"},
      {"cut.mid", good.substr(0, good.size() - 1), "",
       "Not a MIDI file: cut.mid (chunk at byte 14 runs past the end)"},
      {"empty.mid", MakeMidiFile({{{0, "FF 01 01 61"}}}), "", "No MIDI events in empty.mid"},
      {"open.mid", MakeMidiFile({{{0, "C0 01"}, {5, "F0 03 43 10 4C"}}}), "C0 01",
       "open.mid ends inside a message: its last 4 bytes not sent"},
      {"broken.mid", MakeMidiFile({{{0, "F0 03 43 10 4C"}, {5, "C0 01"}}}), "",
       "Not a MIDI file: broken.mid (a SysEx message at event 1 does not end)"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    dir.Write(test.name, test.file);
    run.refusals = 0;
    EXPECT_EQ(Send(test.name), HexBytes(test.sent));
    EXPECT_EQ(run.refusals, 1);
    EXPECT_TRUE(Out().ends_with("WARNING: " + test.warning + "\n")) << Out();
  }
  dir.Write("large.mid", good);
  std::filesystem::resize_file(dir / "large.mid", kMaxMidiFileBytes + 1);
  EXPECT_TRUE(Send("large.mid").empty());
  EXPECT_EQ(Out(),
            "Reading file large.mid.\nWARNING: MIDI file too large: large.mid (16 MiB at "
            "most)\n");
}

// Any file that starts with MThd is a .mid item, whatever its name: a script named like one
// is sent as the file it is.
TEST_F(MidiItemTest, AFileThatStartsWithMThdIsSentWhateverItsName) {
  dir.Write("SETUP.CFG", MakeMidiFile({{{0, "C0 07"}}}));
  dir.Write("plain", MakeMidiFile({{{0, "C1 07"}}}));
  EXPECT_EQ(Send("setup"), HexBytes("C0 07"));
  EXPECT_EQ(Out(), "Reading file SETUP.CFG.\nSending C0 07.....\n");
  EXPECT_EQ(Send("plain"), HexBytes("C1 07"));
  EXPECT_EQ(run.refusals, 0);
}

}  // namespace
}  // namespace kelvane
