// Tests for reading captures back as scripts: the script sends exactly the bytes it was read
// from, Standard MIDI Files are read with their times, and gaps become DELAYs.
#include "explain/explain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/midi_file.h"
#include "common/path.h"
#include "common/stop.h"
#include "mpu/sender.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/memory_console.h"
#include "testing/midi_file_maker.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::HexByteString;
using testing::MakeMidiFile;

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
  // Runs a script as its run line (its second line) says: with --checksums=off there.
  std::string RunScript(std::string_view script) {
    mpu.writes.clear();
    const std::vector<std::string> lines = SplitLines(script);
    const bool checksums_off =
        lines.size() > 1 && lines[1].find(" --checksums=off ") != std::string::npos;
    run.checksums = checksums_off ? ChecksumMode::kOff : ChecksumMode::kCheck;
    for (const std::string& line : lines) ProcessItem(run, line);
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

// A name is quoted with its control characters escaped: one that holds newlines and hex
// stays in the comment line and sends nothing of its own, from a .syx and from a .mid.
TEST_F(ExplainTest, ANameThatHoldsLinesStaysInItsComment) {
  if (SystemPaths().drive_letters) GTEST_SKIP() << "no Windows file name holds a line end";
  testing::TempFolder folder;
  const std::string gm = HexByteString("F0 7E 7F 09 01 F7");
  for (const std::string name :
       {"a\nF0 43 10 4C 00 00 7E 00 F7\n.syx", "a\rF0 43 10 4C 00 00 7E 00 F7\n.mid"}) {
    SCOPED_TRACE(name);
    folder.Write(name, name.ends_with(".mid") ? MakeMidiFile({{{0, "F0 05 7E 7F 09 01 F7"}}}) : gm);
    MemoryConsole console;
    ExplainFile(console, ExplainRequest{.name = folder / name});
    const std::vector<std::string> lines = SplitLines(console.out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(lines[0].find("/a")),
              "/a" + std::string(name.ends_with(".mid") ? "^M" : "^J") +
                  "F0 43 10 4C 00 00 7E 00 F7^J" + name.substr(name.size() - 4) + ": " +
                  std::to_string(testing::ReadWholeFile(folder / name).size()) +
                  " bytes, read back as a script by kelvane --explain");
    EXPECT_EQ(lines.back(), "MODE=GM");
    EXPECT_EQ(RunScript(console.out()), gm);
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

// A bulk dump keeps its data and says what block it is and whether its checksum is right;
// below a known block's data, its parameters as the commands that would set them.
TEST_F(ExplainTest, ABulkDumpNamesItsBlockAndWhatItHolds) {
  const std::string drum_note =
      "F0 43 00 4C 00 10 30 24 00 40 40 7F 00 40 20 20 7F 00 00 01 40 40 40 40 40";
  const struct {
    std::string hex;
    std::string comment;
    size_t parameters;  // comment lines after the data
  } kCases[] = {
      {drum_note + " 5D F7", "XG bulk dump 30 24 00, 16 bytes", 16},
      {drum_note + " 5C F7", "XG bulk dump 30 24 00, 16 bytes (checksum wrong: 5C, should be 5D)",
       0},
      {"F0 43 00 4C 00 02 02 40 00 40 40 3C F7", "XG bulk dump 02 40 00, 2 bytes", 0},  // Multi EQ
      {"F0 43 00 4C 00 03 02 01 00 01 00 40 39 F7", "XG bulk dump 02 01 00, 3 bytes", 0},  // short
      {"F0 43 00 4C 00 05 02 01 00 01 00 40 F7", "XG bulk dump 02 01 00, 5 bytes (2 bytes of data)",
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hex);
    const std::string bytes = HexByteString(c.hex);
    const std::string script = ExplainBytes(bytes, Decoder(), "d.syx");
    const std::vector<std::string> lines = SplitLines(script);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[2].ends_with("  // " + c.comment)) << lines[2];
    size_t parameters = 0;
    for (const std::string& line : lines) parameters += line.starts_with("//   ") ? 1 : 0;
    EXPECT_EQ(parameters, c.parameters) << script;
    EXPECT_EQ(RunScript(script), bytes);
  }
  const std::string part = ExplainBytes(
      HexByteString("F0 43 00 4C 00 29 08 03 00 02 00 00 00 03 01 01 00 40 08 00 64 40 40 40 00 "
                    "7F 7F 00 28 00 40 40 40 40 40 40 40 40 40 40 40 0A 00 00 42 40 40 00 00 00 "
                    "27 F7"),
      Decoder());
  for (const char* line :
       {"//   P_VOLUME=3=64\n", "//   P_DETUNE=3=80\n", "//   P_RCVCHANNEL=3=03\n"}) {
    EXPECT_NE(part.find(line), std::string::npos) << part;
  }
}

// The pauses are guessed from the gaps; what they leave over becomes DELAYs, several when one
// cannot hold it; MODE's own pause needs none.
TEST(ExplainFile, GapsAPacedReplayWouldNotMakeBecomeDelays) {
  testing::TempFolder folder;
  folder.Write("timed.mid", MakeMidiFile({{{0, "90 3C 40"},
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
                "// kelvane --device=0 --byte-pause=10 --message-pause=0 NAME",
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
  folder.Write("quick.mid", MakeMidiFile({{{0, "F0 08 43 10 4C 00 00 7E 00 F7"},
                                           {90 + 50, "90 3C 40"},
                                           {30, "F0 08 43 10 4C 00 00 7E 00 F7"},
                                           {90 + 500, "80 3C 00"}}}));
  MemoryConsole console;
  ExplainFile(console, ExplainRequest{.name = folder / "quick.mid"});
  const std::vector<std::string> lines = SplitLines(console.out());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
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
  folder.Write("running.mid", MakeMidiFile({{{0, "90 3C 40"},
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
                "90H 3CH 40H  // note on, channel 0: 3C 40",
                "3EH 40H  // note on, channel 0, running status: 3E 40",
                "90H 40H 40H  // note on, channel 0: 40 40",
                "80H 3CH 00H  // note off, channel 0: 3C 00",
            }));
}

// The pauses are the largest at which no message leaves more than 1 ms late: where two
// messages share a time none (a byte pause of 10 made the second 30 ms late), and the
// header says how late a receiver that needs the usual byte pause would have the replay.
// Where the gaps hold more, the replay keeps its pauses and is on time too.
TEST(ExplainFile, PausesLeaveNoMessageLateWhereTheFileAllowsIt) {
  testing::TempFolder folder;
  const struct {
    std::string name;
    std::string file;
    std::vector<std::string> header_and_lines;
  } kCases[] = {
      {"coincide.mid",
       MakeMidiFile({{{0, "90 3C 40"}, {0, "90 3E 40"}, {500, "80 3C 00"}}}),
       {"// kelvane --byte-pause=0 --message-pause=0 NAME",
        "// each message leaves within 1 ms of its time; a receiver that needs --byte-pause=10 "
        "--message-pause=0 makes the replay run up to 60 ms late",
        "90H 3CH 40H  // note on, channel 0: 3C 40", "90H 3EH 40H  // note on, channel 0: 3E 40",
        "DELAY=1F4", "80H 3CH 00H  // note off, channel 0: 3C 00"}},
      // Sixteen bank selects at once are one command.
      {"banks.mid",
       MakeMidiFile({{{0, "B0 00 7F"},
                      {0, "B1 00 7F"},
                      {0, "B2 00 7F"},
                      {0, "B3 00 7F"},
                      {0, "B4 00 7F"},
                      {0, "B5 00 7F"},
                      {0, "B6 00 7F"},
                      {0, "B7 00 7F"},
                      {0, "B8 00 7F"},
                      {0, "B9 00 7F"},
                      {0, "BA 00 7F"},
                      {0, "BB 00 7F"},
                      {0, "BC 00 7F"},
                      {0, "BD 00 7F"},
                      {0, "BE 00 7F"},
                      {0, "BF 00 7F"},
                      {1000, "C0 01"}}}),
       {"// kelvane --byte-pause=0 --message-pause=0 NAME",
        "// each message leaves within 1 ms of its time; a receiver that needs --byte-pause=10 "
        "--message-pause=0 makes the replay run up to 480 ms late",
        "BANK_MSB=*=7F", "DELAY=3E8", "C0H 01H  // program change, channel 0: 01"}},
      // 40 ms a message of three bytes: 13 ms a byte, the rest a message pause (which raw
      // data gets from the DELAY after it).
      {"spaced.mid",
       MakeMidiFile({{{0, "90 3C 40"}, {40, "80 3C 00"}, {40, "90 3C 40"}}}),
       {"// kelvane --byte-pause=13 --message-pause=1 NAME",
        "90H 3CH 40H  // note on, channel 0: 3C 40", "DELAY=00",
        "80H 3CH 00H  // note off, channel 0: 3C 00", "DELAY=00",
        "90H 3CH 40H  // note on, channel 0: 3C 40"}},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    folder.Write(test.name, test.file);
    MemoryConsole console;
    ExplainFile(console, ExplainRequest{.name = folder / test.name});
    const std::vector<std::string> lines = SplitLines(console.out());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), test.header_and_lines);
  }
}

// A gap is a wait: a file whose events span more than a day is refused before a line is
// written, whatever its tempo (a 40-byte file once made a 756 MB script); a day is written
// in as few DELAYs as it takes.
TEST(ExplainFile, AFileOfMoreThanADayIsRefused) {
  testing::TempFolder folder;
  folder.Write(
      "long.mid",
      MakeMidiFile({{{0, "FF 51 03 FF FF FF"}, {0x0FFFFFFF, "C0 01"}, {0x0FFFFFFF, "C0 01"}}}, 1));
  MemoryConsole console;
  try {
    ExplainFile(console, ExplainRequest{.name = folder / "long.mid"});
    ADD_FAILURE() << "explained";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), kExitInterfaceFailure);
    EXPECT_EQ(stop.report(), "ERROR: MIDI file too long: " + (folder / "long.mid") +
                                 " (an event more than 24 hours after its start)");
  }
  EXPECT_EQ(console.out(), "");

  folder.Write("day.mid", MakeMidiFile({{{0, "C0 01"}, {86400000, "C0 02"}}}));
  ExplainFile(console, ExplainRequest{.name = folder / "day.mid"});
  const std::vector<std::string> lines = SplitLines(console.out());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "DELAY=FFFF"), 86400000 / 0xFFFF);
  EXPECT_LT(lines.size(), 86400000 / 0xFFFF + 10);
}

// A command of sixteen messages, each as far from the one before as its three bytes took to
// send (30 ms at the byte pause of 10), is one command again; a gap in the middle that the
// pauses do not explain splits it.
TEST(ExplainFile, ACommandsMessagesAreJoinedByTheirTimes) {
  testing::TrackEvents paced;
  for (char channel : std::string_view("0123456789ABCDEF")) {
    paced.push_back({paced.empty() ? 0 : 30, std::string("B") + channel + " 00 7F"});
  }
  testing::TrackEvents split = paced;
  split[8].first = 500;
  testing::TempFolder folder;
  folder.Write("paced.mid", MakeMidiFile({paced}));
  folder.Write("split.mid", MakeMidiFile({split}));
  // The script's lines but its comments (the header).
  const auto commands = [](const MemoryConsole& console) {
    std::vector<std::string> lines = SplitLines(console.out());
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("//"); });
    return lines;
  };
  MemoryConsole console;
  ExplainFile(console, ExplainRequest{.name = folder / "paced.mid"});
  EXPECT_EQ(commands(console), std::vector<std::string>{"BANK_MSB=*=7F"}) << console.out();

  MemoryConsole split_console;
  ExplainFile(split_console, ExplainRequest{.name = folder / "split.mid"});
  const std::vector<std::string> split_lines = commands(split_console);
  EXPECT_EQ(std::count(split_lines.begin(), split_lines.end(), "BANK_MSB=*=7F"), 0)
      << split_console.out();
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
    EXPECT_EQ(stop.report(),
              "ERROR: Not a MIDI file: " + (folder / "song.mid") + " (no MThd header)");
  }
  EXPECT_EQ(console.out(), "");
}

}  // namespace
}  // namespace kelvane
