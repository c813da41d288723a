// Black-box tests of what users type, through the built program and a .syx capture: which
// items are data, which are refused, values of one byte, SysEx files, scripts beside
// scripts. Console text as one terminal shows it, the bytes sent, the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/midi_file_maker.h"
#include "testing/midi_file_reader.h"
#include "testing/program_text.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStart = StartLines("out.syx");
const fs::path kFixtures = KELVANE_FIXTURES;

class ItemsTest : public ::testing::Test {
 protected:
  ItemsTest() {
    for (const auto& entry : fs::directory_iterator(kFixtures / "sysex")) {
      fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    }
  }

  ChildResult Run(const std::vector<std::string>& arguments) {
    ChildOptions options;
    options.arguments = arguments;
    options.directory = dir.path();
    options.environment = {{"KELVANE_OUTPUT", "out.syx"}};
    options.one_terminal = true;
    return RunChild(options);
  }

  std::string Captured() const { return HexText(ReadWholeFile(dir / "out.syx")); }

  struct Case {
    std::vector<std::string> items;
    std::string text;   // after the start lines
    std::string bytes;  // in hex
    int status;
  };

  void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.items));
      const ChildResult result = Run(c.items);
      EXPECT_EQ(result.out, kStart + c.text);
      EXPECT_EQ(Captured(), c.bytes);
      EXPECT_EQ(result.status, c.status);
    }
  }

  TempFolder dir;
};

TEST_F(ItemsTest, OnlyMidiDataIsRawData) {
  ExpectCases({
      {{"F0 7E 7F 09 01 F7"}, "Sending F07E7F0901F7.........\n\n", "F0 7E 7F 09 01 F7", 0},
      {{"f0,7e", "F0H", "F0=7E"}, "Sending F0,7EF0HF0.......\n\n", "F0 7E F0 F0", 0},
      {{"FADE"}, "Sending FADE.....\n\n", "FA DE", 0},  // hex letters stay data
      {{"FADES", "F7"}, "WARNING: Unknown command or file: FADES\nSending F7....\n\n", "F7", 3},
      {{"RTYPE=HALL1"},
       "WARNING: Unknown command or file: RTYPE (did you mean R_TYPE?)\n\n",
       "",
       3},
      {{"XGMASTERVOL=7F"},
       "WARNING: Unknown command or file: XGMASTERVOL (did you mean XG_MASTERVOL?)\n\n",
       "",
       3},
      {{"#set reverb", "XYZ", "0X7F", "hall"},
       "WARNING: Unknown command or file: #setreverb\n"
       "WARNING: Unknown command or file: XYZ\n"
       "WARNING: Unknown command or file: 0X7F\n"
       "WARNING: Unknown command or file: hall\n\n",
       "",
       3},
      {{"F0", "7"}, "Sending F07....\nWARNING: Incomplete byte not sent: 7\n\n", "F0", 3},
  });
}

// A file named as a script that is a program is refused with one warning, on what its first
// read brings, and one that is a MIDI file is read as a .mid item; a NUL byte after the
// first 4 KiB leaves a script a script.
TEST_F(ItemsTest, BinaryFilesAreNoScripts) {
  dir.Write("song.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\x03\xE8MTrk", 18));
  dir.Write("tool", std::string("\x7F"
                                "ELF\x02\x01\x01",
                                7));
  dir.Write("nul.cfg", std::string("MODE=XG\r\n\0F7\r\n", 14));
  dir.Write("late.cfg",
            "//" + std::string(4200, 'x') + "\r\n" + std::string(1, '\0') + "\r\nF7\r\n");
  ExpectCases({
      {{"song.mid", "F7"},
       "Reading file song.mid.\nWARNING: Not a MIDI file: song.mid (has 0 of its 1 tracks)\n"
       "Sending F7....\n\n",
       "F7",
       3},
      {{"TOOL"}, "Reading file tool.\nWARNING: Not a script: tool (binary data)\n\n", "", 3},
      {{"nul"}, "Reading file nul.cfg.\nWARNING: Not a script: nul.cfg (binary data)\n\n", "", 3},
      {{"late"}, "Reading file late.cfg.\nSending ^@F7....\n\n", "F7", 0},
  });
}

// "-" reads a script from standard input; a pipe or device given by its path is read as a
// script too, as it comes. Standard input is read once a run.
TEST_F(ItemsTest, ScriptsFromStandardInputAndPipes) {
  dir.Write("dash.cfg", "-\r\nF7\r\n");  // in a script, "-" stays a comment line
  const struct {
    std::vector<std::string> items;
    std::string input;
    std::string text;  // after the start lines, or from the banner on for a usage error
    std::string bytes;
    int status;
  } cases[] = {
      {{"-"},
       "MODE=XG\r\nf7\n",
       "Reading file /dev/stdin.\nSending XG SYSTEM ON............\n"
       "Sending F7....\n\n",
       "F0 43 10 4C 00 00 7E 00 F7 F7",
       0},
      {{"F0", "/dev/stdin", "F7"},
       "7E 7F 09 01\n",
       "Reading file /dev/stdin.\n"
       "Sending F07E7F0901F7.........\n\n",
       "F0 7E 7F 09 01 F7",
       0},
      {{"-"},
       std::string("MThd\0\0\0\x06", 8),
       "Reading file /dev/stdin.\nWARNING: Not a script: /dev/stdin (a MIDI file)\n\n",
       "",
       3},
      {{"dash"}, "", "Reading file dash.cfg.\nSending F7....\n\n", "F7", 0},
      {{"-", "MODE=XG", "-"},
       "F7\n",
       "ERROR: Standard input can be read only once: - and -\n",
       "",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.items));
    fs::remove(dir / "out.syx");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
    ::close(ends[1]);
    ChildOptions options;
    options.arguments = c.items;
    options.directory = dir.path();
    options.environment = {{"KELVANE_OUTPUT", "out.syx"}};
    options.one_terminal = true;
    options.stdin_fd = ends[0];
    const ChildResult result = RunChild(options);
    ::close(ends[0]);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, (c.status == 2 ? kBanner : kStart) + c.text);
    EXPECT_EQ(fs::exists(dir / "out.syx") ? Captured() : "", c.bytes);
  }
}

// No text of the user's drives the terminal: control characters in what a message quotes are
// shown in caret notation (a title set and the screen cleared, a cursor moved).
TEST_F(ItemsTest, ControlCharactersInQuotedTextAreShown) {
  dir.Write("TITLE.CFG", "\x1B]0;OWNED\x07\x1B[2J\r\n");
  ExpectCases({
      {{"title"},
       "Reading file TITLE.CFG.\nWARNING: Unknown command or file: ^[]0;OWNED^G^[[2J\n\n",
       "",
       3},
      {{"F0\x1B[2;1H"}, "Sending F0^[[2;1H.....\n\n", "F0 21", 0},
  });
  const ChildResult result =
      Run({"--output=\x9B"
           "2J"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out.substr(kBanner.size(), 30), "ERROR: Unknown output: \\x9B2J\n");
}

TEST_F(ItemsTest, ValuesAreOneDataByteAndRawDataKeepsItsPlace) {
  ExpectCases({
      {{"BANK_MSB=0=007B00"},
       "WARNING: Invalid value for BANK_MSB: 007B00 (00 to 7F, hexadecimal)\n\n",
       "",
       3},
      {{"BANK_LSB=*=7F7F"},
       "WARNING: Invalid value for BANK_LSB: 7F7F (00 to 7F, hexadecimal)\n\n",
       "",
       3},
      {{"XG_MASTERVOL=7F7F", "XG_MASTERVOL=7F"},
       "WARNING: Invalid value for XG_MASTERVOL: 7F7F (00 to 7F, hexadecimal)\nSending MASTER "
       "VOLUME=7F" +
           std::string(11, '.') + "\n\n",
       "F0 7F 7F 04 01 00 7F F7",
       3},
      {{"90 3C 40", "DELAY=1F4", "80 3C 00"},
       "Sending 903C40......\nSending 803C00......\n\n",
       "90 3C 40 80 3C 00",
       0},
      {{"F7", "MPU_RESET"},
       "Sending F7....\nResetting MPU-401...\nEnabling UART mode...\n\n",
       "F7",
       0},
  });
}

TEST_F(ItemsTest, ADelayStandsBetweenTheRawDataBeforeAndAfterIt) {
  ChildOptions options;
  options.arguments = {"90 3C 40", "DELAY=1F4", "80 3C 00", "MODE=XG", "DELAY=64", "R_TYPE=HALL1"};
  options.directory = dir.path();
  options.environment = {{"KELVANE_OUTPUT", "out.mid"}};
  ASSERT_EQ(RunChild(options).status, 0);
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(dir / "out.mid"));
  ASSERT_EQ(contents.error, "");
  ASSERT_EQ(contents.events.size(), 4u);
  // Each byte takes 10 ms; the pauses come after the bytes before them.
  EXPECT_EQ(contents.events[0].bytes, "\x90\x3C\x40");
  EXPECT_EQ(contents.events[1].bytes, std::string("\x80\x3C\x00", 3));
  EXPECT_GE(contents.events[1].time_ms - contents.events[0].time_ms, 30 + 500);
  EXPECT_GE(contents.events[3].time_ms - contents.events[2].time_ms, 90 + 500 + 100);
}

// A .mid item sent into a .mid capture gives back its events at their times (within 1 ms):
// a capture Kelvane made of a sample script, and a hand-made file whose notes KELVANE_WHOLE_MID
// lets through; without it, the setup and the line that says so.
TEST_F(ItemsTest, AMidiItemComesBackInTimeFromAMidiCapture) {
  ChildOptions sample{.arguments = {"--output=" + (dir / "setup.mid"), "SETUP"},
                      .directory = KELVANE_EXAMPLES};
  ASSERT_EQ(RunChild(sample).status, 0);
  dir.Write("song.mid", MakeMidiFile({{{0, "FF 51 03 07 A1 20"},  // 500 ticks: 1 ms a tick
                                       {30, "B0 07 64"},
                                       {45, "C0 05"},
                                       {40, "F0 05 7E 7F 09 01 F7"},
                                       {100, "90 3C 40"},
                                       {1000, "80 3C 00"}}}));
  const struct {
    std::string name;
    std::map<std::string, std::string> environment;
    size_t events;
  } kCases[] = {{"setup.mid", {}, 0}, {"song.mid", {{"KELVANE_WHOLE_MID", "1"}}, 5}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    ChildOptions options{.arguments = {"--output=back.mid", test.name},
                         .environment = test.environment,
                         .directory = dir.path()};
    const ChildResult result = RunChild(options);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const MidiFileContents sent = ReadMidiFile(ReadExistingFile(dir / test.name));
    const MidiFileContents back = ReadMidiFile(ReadExistingFile(dir / "back.mid"));
    ASSERT_EQ(sent.error, "");
    ASSERT_EQ(back.error, "");
    if (test.events > 0) {
      EXPECT_EQ(sent.events.size(), test.events);
    }
    EXPECT_EQ(back.replayed, sent.replayed);
    ASSERT_EQ(back.events.size(), sent.events.size());
    for (size_t i = 0; i < sent.events.size(); ++i) {
      if (sent.events[i].time_ms < 20) continue;  // before the interface's ready check
      EXPECT_NEAR(back.events[i].time_ms, sent.events[i].time_ms, 1.0) << "event " << i;
    }
  }
  const ChildResult setup = Run({"song.mid"});
  EXPECT_EQ(setup.status, 0);
  EXPECT_NE(setup.out.find("Sent the setup of song.mid: 3 events before its first note (2 later "
                           "events left out; --whole-mid sends them).\n"),
            std::string::npos)
      << setup.out;
  EXPECT_EQ(Captured(), "B0 07 64 C0 05 F0 7E 7F 09 01 F7");
}

TEST_F(ItemsTest, SysExFiles) {
  ExpectCases({
      {{"gm_on.syx"},
       "Reading file gm_on.syx.\nSending SYSEX MESSAGE 1 OF 1.........\n\n",
       "F0 7E 7F 09 01 F7",
       0},
      {{"C0 05", "SETUP.SYX"},
       "Reading file setup.syx.\nSending C005.....\n"
       "Sending SYSEX MESSAGE 1 OF 3............\n"
       "Sending SYSEX MESSAGE 2 OF 3.............\n"
       "Sending SYSEX MESSAGE 3 OF 3...........\n\n",
       "C0 05 F0 43 10 4C 00 00 7E 00 F7 F0 43 10 4C 02 01 00 01 00 F7 F0 7F 7F 04 01 00 64 F7",
       0},
      {{"status_inside.syx"},
       "Reading file status_inside.syx.\n"
       "WARNING: Invalid SysEx file status_inside.syx: byte 7 is 90h\n\n",
       "",
       3},
      {{"data_between.syx"},
       "Reading file data_between.syx.\n"
       "WARNING: Invalid SysEx file data_between.syx: byte 6 is 40h\n\n",
       "",
       3},
      {{"no_start.syx"},
       "Reading file no_start.syx.\nSending MESSAGE 1 OF 1......\n\n",
       "90 3C 40",
       0},
      {{"no_end.syx"},
       "Reading file no_end.syx.\n"
       "WARNING: no_end.syx ends inside a message: its last 5 bytes not sent\n\n",
       "",
       3},
      {{"empty.syx"},
       "Reading file empty.syx.\nWARNING: Invalid SysEx file empty.syx: no message\n\n",
       "",
       3},
      {{"missing.syx"}, "WARNING: File not found: missing.syx\n\n", "", 3},
  });
}

TEST_F(ItemsTest, SysExFilesInQuietMode) {
  const ChildResult result = Run({"/Q", "F0", "gm_on.syx", "no_end.syx", "F7"});
  EXPECT_EQ(result.out,
            kBanner +
                ".\nReading file gm_on.syx..\nReading file no_end.syx."
                "WARNING: no_end.syx ends inside a message: its last 5 bytes not sent\n..\n");
  EXPECT_EQ(Captured(), "F0 F0 7E 7F 09 01 F7 F7");
  EXPECT_EQ(result.status, 3);
}

TEST_F(ItemsTest, ASysExFileOverOneMebibyteIsRefusedWithoutBeingRead) {
  ASSERT_EQ(::truncate((dir / "gm_on.syx").c_str(), (1 << 20) + 1), 0);  // sparse
  const ChildResult result = Run({"gm_on.syx"});
  EXPECT_EQ(result.out,
            kStart + "Reading file gm_on.syx.\nWARNING: SysEx file too large: gm_on.syx\n\n");
  EXPECT_EQ(Captured(), "");
  EXPECT_EQ(result.status, 3);
}

TEST_F(ItemsTest, MemoryHoldsASysExFileOnce) {
  // A file of one message of exactly 1 MiB, sent quietly to the capture, against a small
  // file: the program holds the file once, as it was checked, and no second copy of it.
  std::string big(1 << 20, '\x40');
  big.front() = '\xF0';
  big.back() = '\xF7';
  dir.Write("big.syx", big);
  auto max_rss = [this](const std::string& name) {
    ChildOptions options;
    options.arguments = {"/Q", name};
    options.directory = dir.path();
    options.environment = {{"KELVANE_OUTPUT", "out.syx"}};
    Child child(options);
    ReadAll(child.out());
    ReadAll(child.err());
    const ChildExit exit = child.Wait();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);
    return exit.max_rss_kib;
  };
  const long small = max_rss("gm_on.syx");
  const long large = max_rss("big.syx");
  EXPECT_EQ(fs::file_size(dir / "out.syx"), big.size());
  // The sanitizers' allocator keeps freed blocks for a while, and more of them on newer
  // runtimes (Debian 13's): their build is held to a bound of its own.
  EXPECT_LT(large - small, kSanitized ? 8 * 1024 : 1024 + 512)
      << "kiB more for a file 1 MiB larger";
}

TEST_F(ItemsTest, ScriptsFindTheirNeighboursAfterTheCurrentDirectory) {
  const std::string setup = (kFixtures / "neighbours/SETUP").string();
  const std::string folder = (kFixtures / "neighbours").string();
  ChildResult result = Run({setup});
  EXPECT_EQ(result.out, kStart + "Reading file " + folder + "/SETUP.CFG.\n" + "Reading file " +
                            folder + "/XG.CFG.\n" + "Sending XG SYSTEM ON............\n" +
                            "Reading file " + folder + "/sub/HALL.CFG.\n" + "Reading file " +
                            folder + "/sub/room.syx.\n" +
                            "Sending SYSEX MESSAGE 1 OF 1.............\n\n");
  EXPECT_EQ(Captured(), "F0 43 10 4C 00 00 7E 00 F7 F0 43 10 4C 02 01 00 02 00 F7");
  EXPECT_EQ(result.status, 0);

  // A script of the same name in the current directory comes first.
  dir.Write("XG.CFG", "MODE=GM\r\n");
  result = Run({setup});
  EXPECT_NE(result.out.find("Reading file XG.CFG.\nSending GM SYSTEM ON"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace kelvane::testing
