// Tests for reading captures back as scripts: the script sends exactly the bytes it was read
// from, Standard MIDI Files are read with their times, and gaps become DELAYs.
#include "explain/explain.h"

#include <gtest/gtest.h>

#include "common/stop.h"
#include "explain/midi_file.h"
#include "mpu/sender.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/memory_console.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::HexByteString;

const CommandDecoder& Decoder() {
  static const CommandDecoder decoder;
  return decoder;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ExplainTest : public testing::RunFixture {
 protected:
  // Runs a script's lines as items, then the final flush, and returns the bytes sent.
  std::string RunScript(std::string_view script) {
    mpu.writes.clear();
    for (const std::string& line : SplitLines(script)) ProcessItem(run, line);
    SendMessage(run, "", "");
    const std::vector<uint8_t> sent = mpu.DataBytes();
    return std::string(sent.begin(), sent.end());
  }
};

// Whatever the bytes, the script sends them back unchanged: running status as sent, real-time
// bytes where they fell, broken messages as they are. Beside it lie scripts named like hex
// data (FADE.CFG, F0.CFG), which raw data must never run.
TEST_F(ExplainTest, TheScriptSendsExactlyTheBytesItWasReadFrom) {
  testing::TempFolder folder(testing::TempFolder::kAsWorkingDirectory);
  for (const char* name : {"FADE.CFG", "F0.CFG", "FA.CFG", "DE.CFG", "F7"}) {
    folder.Write(name, "MODE=GM\n");
  }
  std::string long_sysex = "F0 43 10 4C 00 00 ";
  for (int i = 0; i < 1500; ++i) long_sysex += "55 ";
  const std::string kCases[] = {
      "F0 43 10 4C 00 00 7E 00 F7 F0 43 10 4C 02 01 00 01 01 F7 B5 00 7F",
      "90 3C 40 3E 40 40 00 F8 80 3C 00",
      "F0 43 10 F8 4C 02 01 00 01 F7",  // a clock in the middle of a SysEx
      "F7 3C F0 F0 43 F7 F4 F5 F9 FD",  // ends with no start, stray data, undefined bytes
      "FA DE",
      "F0 43 10 4C 10 00 0B 40 F7 F0 43 10 4C 10 01 0B 40",  // ends inside a message
      long_sysex + "F7 " + long_sysex,
      "F0",
      "",
  };
  for (const std::string& hex : kCases) {
    SCOPED_TRACE(hex.substr(0, 80));
    const std::string bytes = HexByteString(hex);
    const std::string script = ExplainBytes(bytes, Decoder());
    EXPECT_EQ(RunScript(script), bytes) << script;
    EXPECT_EQ(run.refusals, 0);
  }
}

TEST_F(ExplainTest, RawDataIsWrittenWithEachBytesSuffixAndSixteenToALine) {
  std::string sysex = "F0 7D";
  for (int i = 0; i < 16; ++i) sysex += " 01";
  const std::vector<std::string> lines =
      SplitLines(ExplainBytes(HexByteString(sysex + " F7"), Decoder(), "x.syx"));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "// x.syx: 19 bytes, read back as a script by kelvane --explain",
                       "// kelvane NAME",
                       "F0H 7DH 01H 01H 01H 01H 01H 01H 01H 01H 01H 01H 01H 01H 01H 01H  // system "
                       "exclusive, manufacturer 7D",
                       "01H 01H F7H",
                   }));
}

// A Standard MIDI File, one tick a millisecond (division 500, the default tempo): each track
// a list of (ticks after the previous event, bytes).
using TrackEvents = std::vector<std::pair<uint32_t, std::string>>;

std::string Quantity(uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

std::string BigEndian(uint32_t value, int size) {
  std::string bytes;
  for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

std::string MidiFile(const std::vector<TrackEvents>& tracks, uint16_t division = 500) {
  std::string file = "MThd" + BigEndian(6, 4) + BigEndian(tracks.size() > 1 ? 1 : 0, 2) +
                     BigEndian(static_cast<uint32_t>(tracks.size()), 2) + BigEndian(division, 2);
  for (const TrackEvents& track : tracks) {
    std::string data;
    for (const auto& [delta, hex] : track) data += Quantity(delta) + HexByteString(hex);
    data += Quantity(0) + HexByteString("FF 2F 00");
    file += "MTrk" + BigEndian(static_cast<uint32_t>(data.size()), 4) + data;
  }
  return file;
}

std::vector<MidiFileEvent> ReadAll(const std::string& path) {
  MidiFileReader reader(path);
  std::vector<MidiFileEvent> events;
  while (std::optional<MidiFileEvent> event = reader.Next()) events.push_back(*event);
  return events;
}

void ExpectEvents(const std::vector<MidiFileEvent>& events,
                  const std::vector<std::pair<uint64_t, std::string>>& expected) {
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].time_ms, expected[i].first);
    EXPECT_EQ(events[i].bytes, HexByteString(expected[i].second));
  }
}

// Two tracks merged by time, a tempo change in the first that holds for both, running status
// in the file written out, SysEx with its F0, an escape as it is, meta events left out.
TEST(MidiFileReader, MergesTracksInTimeWithTheirTempo) {
  testing::TempFolder folder;
  folder.Write("two.mid", MidiFile({{{0, "FF 01 03 61 62 63"},
                                     {10, "90 3C 40"},
                                     {5, "3E 40"},
                                     {0, "FF 51 03 0F 42 40"},
                                     {10, "80 3C 00"}},
                                    {{5, "F0 03 43 10 F7"}, {20, "F7 02 F8 FA"}}}));
  // 500 ticks a quarter: at 500000 us a tick is 1 ms, at 1000000 us 2 ms. On a tie the first
  // track goes first.
  ExpectEvents(
      ReadAll(folder / "two.mid"),
      {{5, "F0 43 10 F7"}, {10, "90 3C 40"}, {15, "90 3E 40"}, {35, "80 3C 00"}, {35, "F8 FA"}});
}

TEST(MidiFileReader, RefusesWhatIsNoStandardMidiFile) {
  testing::TempFolder folder;
  const std::string good = MidiFile({{{0, "90 3C 40"}}});
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"text.mid", "MODE=XG\n"},
      {"short.mid", good.substr(0, 10)},
      {"cut.mid", good.substr(0, good.size() - 2)},        // the track breaks off
      {"status.mid", MidiFile({{{0, "F1 00"}}})},          // no such event in a file
      {"data.mid", MidiFile({{{0, "3C 40"}}})},            // data with no status
      {"division.mid", MidiFile({{{0, "90 3C 40"}}}, 0)},  // no time division
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    folder.Write(test.name, test.bytes);
    EXPECT_THROW(ReadAll(folder / test.name), NotAMidiFile);
  }
}

// The pauses are guessed from the gaps; what they leave over becomes DELAYs, several when one
// cannot hold it; MODE's own pause needs none.
TEST(ExplainFile, GapsAPacedReplayWouldNotMakeBecomeDelays) {
  testing::TempFolder folder;
  folder.Write("timed.mid", MidiFile({{{0, "90 3C 40"},
                                       {30, "80 3C 00"},
                                       {30, "F0 08 43 10 4C 00 00 7E 00 F7"},
                                       {590, "90 3C 40"},
                                       {30 + 0xFFFF + 0x10, "80 3C 00"},
                                       {30, "80 3C 00"}}}));
  MemoryConsole console;
  ExplainFile(console, ExplainRequest{.name = folder / "timed.mid"});
  const std::vector<std::string> lines = SplitLines(console.out());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{
                "// kelvane --byte-pause=10 --message-pause=0 NAME",
                "// made with --byte-pause=10 --message-pause=0",
                "90H 3CH 40H  // note on, channel 0: 3C 40",
                "80H 3CH 00H  // note off, channel 0: 3C 00",
                "MODE=XG",
                "90H 3CH 40H  // note on, channel 0: 3C 40",
                "DELAY=FFFF",
                "DELAY=10",
                "80H 3CH 00H  // note off, channel 0: 3C 00",
                "80H 3CH 00H  // note off, channel 0: 3C 00",
            }));
}

// MODE waits 500 ms after its message: where the next message came sooner, the message is
// written as data, so that the replay keeps the time.
TEST(ExplainFile, ACommandWhosePauseTheNextMessageDidNotWaitForIsWrittenAsData) {
  testing::TempFolder folder;
  folder.Write("quick.mid", MidiFile({{{0, "F0 08 43 10 4C 00 00 7E 00 F7"},
                                       {90 + 50, "90 3C 40"},
                                       {30, "F0 08 43 10 4C 00 00 7E 00 F7"},
                                       {90 + 500, "80 3C 00"}}}));
  MemoryConsole console;
  ExplainFile(console, ExplainRequest{.name = folder / "quick.mid"});
  const std::vector<std::string> lines = SplitLines(console.out());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{
                "F0H 43H 10H 4CH 00H 00H 7EH 00H F7H  // sent by MODE=XG, but the next message "
                "came before its 500 ms pause ended",
                "DELAY=32",
                "90H 3CH 40H  // note on, channel 0: 3C 40",
                "MODE=XG",
                "80H 3CH 00H  // note off, channel 0: 3C 00",
            }));
}

// A .mid holds every channel message with its status byte; one that was sent under running
// status shows by the time of the next, and is written as sent, so the pauses are the ones
// used.
TEST(ExplainFile, AMessageSentUnderRunningStatusIsToldByTheTimeOfTheNext) {
  testing::TempFolder folder;
  folder.Write("running.mid", MidiFile({{{0, "90 3C 40"},
                                         {30, "90 3E 40"},  // 2 bytes sent
                                         {20, "90 40 40"},  // 3 bytes sent
                                         {30, "80 3C 00"}}}));
  MemoryConsole console;
  ExplainFile(console, ExplainRequest{.name = folder / "running.mid"});
  const std::vector<std::string> lines = SplitLines(console.out());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{
                "// kelvane --byte-pause=10 --message-pause=0 NAME",
                "// made with --byte-pause=10 --message-pause=0",
                "90H 3CH 40H  // note on, channel 0: 3C 40",
                "3EH 40H  // note on, channel 0, running status: 3E 40",
                "90H 40H 40H  // note on, channel 0: 40 40",
                "80H 3CH 00H  // note off, channel 0: 3C 00",
            }));
}

// A command of sixteen messages, each as far from the one before as its three bytes took to
// send (30 ms at the byte pause of 10), is one command again; a gap in the middle that the
// pauses do not explain splits it.
TEST(ExplainFile, ACommandsMessagesAreJoinedByTheirTimes) {
  TrackEvents paced;
  for (char channel : std::string_view("0123456789ABCDEF")) {
    paced.push_back({paced.empty() ? 0 : 30, std::string("B") + channel + " 00 7F"});
  }
  TrackEvents split = paced;
  split[8].first = 500;
  testing::TempFolder folder;
  folder.Write("paced.mid", MidiFile({paced}));
  folder.Write("split.mid", MidiFile({split}));
  MemoryConsole console;
  ExplainFile(console, ExplainRequest{.name = folder / "paced.mid"});
  std::vector<std::string> lines = SplitLines(console.out());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            std::vector<std::string>{"BANK_MSB=*=7F"});

  MemoryConsole split_console;
  ExplainFile(split_console, ExplainRequest{.name = folder / "split.mid"});
  lines = SplitLines(split_console.out());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "BANK_MSB=*=7F"), 0) << split_console.out();
}

TEST(ExplainFile, AMidiFileThatIsNoneIsRefusedByName) {
  testing::TempFolder folder;
  folder.Write("song.mid", "RIFF");
  MemoryConsole console;
  try {
    ExplainFile(console, ExplainRequest{.name = folder / "song.mid"});
    FAIL() << "explained";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), kExitInterfaceFailure);
    EXPECT_EQ(stop.report(), "ERROR: Not a MIDI file: " + (folder / "song.mid"));
  }
  EXPECT_EQ(console.out(), "");
}

}  // namespace
}  // namespace kelvane
