// Black-box tests of the switches, the pauses and the exit status, through the built
// program and its captures.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/midi_file_reader.h"
#include "testing/program_text.h"

namespace kelvane::testing {
namespace {

// Fixture for runs of the built program in a folder of their own. gtest builds a fresh object for
// each TEST_F, so a test may change the output name without touching the next one; within a test,
// folder and name carry over from run to run.
class SwitchRun : public ::testing::Test {
 protected:
  // Reads the output name at the time of the call, so a test sets it first. Standard output and
  // standard error stay apart in the result, which lets callers check which of the two a line went
  // to.
  ChildResult Run(const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> environment = {}) {
    ChildOptions options;
    options.arguments = arguments;
    options.directory = dir.path();
    options.output = output;
    options.environment = std::move(environment);
    return RunChild(options);
  }

  // Looks under the same relative name that Run hands to the program, whose working directory is
  // this folder. A false result after a run means that the output was not even created, not just
  // that it stayed empty.
  bool CaptureExists() const { return std::filesystem::exists(dir / output); }

  TempFolder dir;
  // The ending picks what is captured: .syx holds the bare bytes, .mid the messages with their
  // times. Left empty, it gives the program no output from here, and a switch has to name one.
  std::string output = "out.syx";
};

// Help and version win over the rest of the command line: a valid command before them is not sent,
// and what follows them is not complained about.
TEST_F(SwitchRun, HelpAndVersionEndWithStatusZeroAndSendNothing) {
  for (const char* help : {"--help", "-h", "-H", "/h", "/H", "/?", "/HELP", "--Help"}) {
    SCOPED_TRACE(help);
    // The help switch stands between a command that could be sent and a switch that does not
    // exist. Status 0 with empty standard error shows that neither of them counted.
    const ChildResult result = Run({"MODE=XG", help, "/X"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.substr(0, kBanner.size() + 1), kBanner + "\n");
    EXPECT_NE(result.out.find(kUsageLine), std::string::npos);
    EXPECT_NE(result.out.find("--help"), std::string::npos);
    EXPECT_NE(result.out.find("--version"), std::string::npos);
    EXPECT_NE(result.out.find("man kelvane"), std::string::npos);
    EXPECT_NE(result.out.find("Hexadecimal, one byte 00-7F: XG_MASTERVOL=64 is 100\n"
                              "             of 127 (7F)"),
              std::string::npos);
    // The sample scripts' folder, as the manual page of the same build names it.
    const size_t folder = result.out.find("sample scripts in /");
    // Must stop here when the text is absent: the substr below would otherwise start from npos.
    ASSERT_NE(folder, std::string::npos);
    // The searched text is 19 characters long and ends with the slash that begins the path.
    // Skipping 18 keeps that slash, and taking 18 off the length as well ends the path just before
    // the newline.
    const std::string examples =
        result.out.substr(folder + 18, result.out.find('\n', folder) - folder - 18);
    EXPECT_TRUE(examples.ends_with("/share/kelvane/examples")) << examples;
    EXPECT_NE(ReadWholeFile(KELVANE_BUILT_MAN_PAGE).find("cd " + examples + " && kelvane"),
              std::string::npos);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(CaptureExists());
  }

  // Both switches are given, and the first one decides. The whole output is compared, so neither
  // the banner nor any help text may come with the version line.
  const ChildResult version = Run({"MODE=XG", "--version", "--help"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kelvane " KELVANE_VERSION "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_FALSE(CaptureExists());
}

// An unknown switch is named, with the switch it was likely meant to be, and the way to the
// usage screen: short enough to stay on a terminal, where the full usage would scroll it off.
TEST_F(SwitchRun, UnknownSwitchIsNamedWithTheWayToTheHelp) {
  const struct {
    const char* unknown;
    const char* meant;  // the suffix of the ERROR line
  } cases[] = {
      {"/S", ""},
      {"-5", ""},
      {"/", ""},
      {"--", ""},
      {"--verbsoe", " (did you mean --verbose?)"},
      {"--Verbos", " (did you mean --verbose?)"},
      {"--ouptut=x.syx", " (did you mean --output?)"},
      {"--byte-paus", " (did you mean --byte-pause?)"},
      {"--verbose=1", ""},  // the name is right; it takes no value
      {"--h", ""},
      {"--\x1B[2J", ""},  // shown, never passed to the terminal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unknown);
    ChildOptions options;
    // The order matters: the unknown switch comes before --help and so ends the run with status 2,
    // whereas in the help test /X after the help switch goes unnoticed.
    options.arguments = {"MODE=XG", c.unknown, "--help"};
    options.directory = dir.path();
    options.output = output;
    // Both streams land in one text here, so the comparison also fixes their order: banner first,
    // then the error. The run with /x after the loop keeps them apart and shows which stream
    // carries which.
    options.one_terminal = true;
    const ChildResult result = RunChild(options);
    EXPECT_EQ(result.status, 2);
    std::string shown = c.unknown;
    // The escape byte is expected in caret notation, 1Bh as ^[, so the name can be read and the
    // terminal does not act on it. The [2J after it is plain text and stays.
    if (shown == "--\x1B[2J") shown = "--^[[2J";
    EXPECT_EQ(result.out, kBanner + "ERROR: Unknown switch: " + shown + c.meant +
                              "\nTry 'kelvane --help' for the switches.\n");
    EXPECT_FALSE(CaptureExists());
  }
  const ChildResult result = Run({"/x"});
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(result.err, "ERROR: Unknown switch: /x\nTry 'kelvane --help' for the switches.\n");
}

TEST_F(SwitchRun, LongFormsMeanWhatTheLettersMean) {
  // MODE=XG sends nine bytes and F7 one, yet quiet mode prints two dots: they count the messages,
  // not the bytes as the normal display does.
  ChildResult result = Run({"--quiet", "MODE=XG", "F7"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBanner + "..\n");

  // The switch comes after the item, yet the lines about output, pauses and device printed before
  // the sending are there: switches take effect for the whole run, wherever they stand.
  result = Run({"F7", "--verbose"});
  EXPECT_EQ(result.out, kBanner +
                            "Using output out.syx.\n"
                            "Pauses: 10 ms after each byte, 0 ms after each message.\n"
                            "Device number: 0 (XG and GS messages carry 10).\n"
                            "MPU-401 ready.\nSending F7... F7\n\n");
}

TEST_F(SwitchRun, InvalidValuesEndTheRunBeforeAnythingIsOpened) {
  // The expected error quotes the setting as it was given, switch or variable. In the case with
  // --byte-pause=0, the variable's x for the same pause draws no error because the switch replaces
  // it; the error is about the message pause, which no switch sets.
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string err;
  } cases[] = {
      {{"/P="}, {}, "ERROR: Invalid port address: /P=\n"},
      {{"/P=0"}, {}, "ERROR: Invalid port address: /P=0\n"},
      {{"/P=FFFF"}, {}, "ERROR: Invalid port address: /P=FFFF\n"},
      {{"/P=12345"}, {}, "ERROR: Invalid port address: /P=12345\n"},
      {{"/PX"}, {}, "ERROR: Invalid port address: /PX\n"},
      {{"/P=33O"}, {}, "ERROR: Invalid port address: /P=33O\n"},
      {{"/P=3 30"}, {}, "ERROR: Invalid port address: /P=3 30\n"},
      {{"--port=0x"}, {}, "ERROR: Invalid port address: --port=0x\n"},
      {{"--byte-pause=abc"}, {}, "ERROR: Invalid pause: --byte-pause=abc\n"},
      {{"--byte-pause=1001"}, {}, "ERROR: Invalid pause: --byte-pause=1001\n"},
      {{"--byte-pause=-1"}, {}, "ERROR: Invalid pause: --byte-pause=-1\n"},
      {{"--message-pause=10001"}, {}, "ERROR: Invalid pause: --message-pause=10001\n"},
      {{"--message-pause"}, {}, "ERROR: Invalid pause: --message-pause\n"},
      {{}, {{"KELVANE_BYTE_PAUSE", "1 0"}}, "ERROR: Invalid pause: KELVANE_BYTE_PAUSE=1 0\n"},
      {{"--byte-pause=0"},
       {{"KELVANE_BYTE_PAUSE", "x"}, {"KELVANE_MESSAGE_PAUSE", "20000"}},
       "ERROR: Invalid pause: KELVANE_MESSAGE_PAUSE=20000\n"},
      {{"--device=10"}, {}, "ERROR: Invalid device number: --device=10\n"},
      {{}, {{"KELVANE_DEVICE", "G"}}, "ERROR: Invalid device number: KELVANE_DEVICE=G\n"},
      {{"--byte-pause=0.0001"}, {}, "ERROR: Invalid pause: --byte-pause=0.0001\n"},
      {{}, {{"KELVANE_CHUNK", "x"}}, "ERROR: Invalid chunk size: KELVANE_CHUNK=x\n"},
      {{}, {{"KELVANE_CHUNK_PAUSE", "2000"}}, "ERROR: Invalid pause: KELVANE_CHUNK_PAUSE=2000\n"},
      {{"--checksums=maybe"},
       {},
       "ERROR: Invalid checksum mode: --checksums=maybe (check, fix or off)\n"},
      {{},
       {{"KELVANE_CHECKSUMS", "on"}},
       "ERROR: Invalid checksum mode: KELVANE_CHECKSUMS=on (check, fix or off)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    // Gives each run something to send, so that a missing capture means the run ended early and
    // not that it had nothing to do. It also keeps the cases that set just a variable from
    // starting the program without arguments.
    arguments.insert(arguments.begin(), "MODE=XG");
    const ChildResult result = Run(arguments, c.environment);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(CaptureExists());
  }
}

// The forms users type with the value apart: the value is the switch's, never an item.
TEST_F(SwitchRun, ValuesTakenAsTheNextArgument) {
  output.clear();  // no KELVANE_OUTPUT: the switch alone chooses
  const std::string kXgOn = "F0 43 10 4C 00 00 7E 00 F7";
  // The values stand apart from their switches, before and after the item. Were 300 or 0 taken for
  // an item, the capture would no longer equal the one XG message or standard error would not be
  // empty.
  const struct {
    std::vector<std::string> arguments;
    std::string capture;
  } cases[] = {
      {{"-O", "out.syx", "MODE=XG"}, "out.syx"},
      {{"--output", "out.syx", "--port", "300", "MODE=XG"}, "out.syx"},
      {{"MODE=XG", "--byte-pause", "0", "--message-pause", "0", "-o", "out.syx"}, "out.syx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // The cases share one file name; a capture left by the case before would pass the comparison
    // even if this run wrote nothing.
    std::filesystem::remove(dir / c.capture);
    const ChildResult result = Run(c.arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Just the start of the output is compared, because the lines about the sending that follow
    // are not the matter here.
    EXPECT_EQ(result.out.substr(0, StartLines(c.capture).size()), StartLines(c.capture));
    EXPECT_EQ(HexText(ReadWholeFile(dir / c.capture)), kXgOn);
  }
}

// The MIDI file capture shows every pause: event times are exact on its clock.
TEST_F(SwitchRun, PausesShowInTheMidiFileCapture) {
  output = "out.mid";
  // Master volume (8 bytes), raw GM System On (6 bytes, sent before the next command), master
  // volume again: the events start at 10 ms (the pause before the ready check).
  const std::vector<std::string> items{"XG_MASTERVOL=7F", "F0", "7E", "7F", "09", "01", "F7",
                                       "XG_MASTERVOL=00"};
  // Each time is the one before plus the pauses of the message between. By default 10 + 8 x 10 =
  // 90, + 6 x 10 = 150, + 8 x 10 = 230. With a chunk of 4 and 20 ms, eight bytes take 6 x 10 + 2 x
  // 20 = 100 and six take 5 x 10 + 20 = 70, giving 110, 180, 280. The first stays 10 throughout,
  // since no switch changes the opening pause.
  const struct {
    std::vector<std::string> switches;
    // Where a case sets both, the switch wins over the variable, even over one whose value could
    // not be read, like the x for the message pause.
    std::map<std::string, std::string> environment;
    std::vector<double> times_ms;  // of the three messages, then of the end of the track
  } cases[] = {
      {{}, {}, {10, 90, 150, 230}},
      {{"--byte-pause=0"}, {}, {10, 10, 10, 10}},
      {{"--byte-pause=15"}, {}, {10, 130, 220, 340}},
      {{"--message-pause=40"}, {}, {10, 130, 230, 350}},
      {{}, {{"KELVANE_BYTE_PAUSE", "15"}, {"KELVANE_MESSAGE_PAUSE", "40"}}, {10, 170, 300, 460}},
      {{"--byte-pause=0", "--message-pause=40"},
       {{"KELVANE_BYTE_PAUSE", "15"}, {"KELVANE_MESSAGE_PAUSE", "x"}},
       {10, 50, 90, 130}},
      {{"--byte-pause=0.5"}, {}, {10, 14, 17, 21}},
      {{}, {{"KELVANE_BYTE_PAUSE", "0.25"}}, {10, 12, 13, 15}},  // whole ms: 13.5, 15.5
      // Every fourth byte of a message: 20 ms in place of 10.
      {{"--chunk=4", "--chunk-pause=20"}, {}, {10, 110, 180, 280}},
      {{}, {{"KELVANE_CHUNK", "4"}, {"KELVANE_CHUNK_PAUSE", "20"}}, {10, 110, 180, 280}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.switches));
    std::vector<std::string> arguments = c.switches;
    arguments.insert(arguments.end(), items.begin(), items.end());
    const ChildResult result = Run(arguments, c.environment);
    ASSERT_EQ(result.status, 0) << result.err;
    const MidiFileContents contents = ReadMidiFile(ReadWholeFile(dir / output));
    ASSERT_EQ(contents.error, "");
    // An assertion, not an expectation, because the loop below indexes three events.
    ASSERT_EQ(contents.events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(contents.events[i].time_ms, c.times_ms[i]) << i;
    // The track's end is the one place where the pauses after the third message show, as no event
    // follows it.
    EXPECT_EQ(contents.end_ms, c.times_ms[3]);
  }
}

// The pause switches set what follows each byte and message; the waits that belong to MODE and
// DELAY are added on top, even with the byte pause at 0. DELAY reads its value as hexadecimal: 64
// is 6 x 16 + 4 = 100 ms.
TEST_F(SwitchRun, ModeAndDelayKeepTheirOwnPauses) {
  output = "out.mid";
  const ChildResult result =
      Run({"--byte-pause=0", "--message-pause=40", "MODE=GM", "DELAY=64", "F7", "/V"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Using output out.mid.\n"
                            "Pauses: 0 ms after each byte, 40 ms after each message.\n"),
            std::string::npos);
  const MidiFileContents contents = ReadMidiFile(ReadWholeFile(dir / output));
  // Two events from three items: DELAY puts no message into the file, it just moves the next one
  // later.
  ASSERT_EQ(contents.events.size(), 2u);
  EXPECT_EQ(contents.events[0].time_ms, 10);
  EXPECT_EQ(contents.events[1].time_ms, 10 + 40 + 500 + 100);  // MODE's 500 ms, DELAY's 100 ms
  EXPECT_EQ(contents.end_ms, 650 + 40);
}

// The line a verbose run prints about the priority of its pauses; empty when none.
std::string PacingLine(const std::string& out) {
  // The returned line keeps its newline, as the expected texts have one. If none followed, npos +
  // 1 would wrap to 0 and the count to a huge number, which substr cuts to the rest of the text.
  const size_t start = out.find("Pacing: ");
  return start == std::string::npos ? "" : out.substr(start, out.find('\n', start) + 1 - start);
}

// Whether the system grants root real-time priority here.
bool RootGetsRealTime() {
  // The attempt is made in a child process, so the test's own scheduling stays as it was. The
  // child leaves by _exit, which runs no exit handlers and flushes no buffers copied from the
  // parent.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The same priority that the verbose line reports, so the answer holds for what the program
    // will ask for.
    const sched_param parameters{.sched_priority = 50};
    ::_exit(::sched_setscheduler(0, SCHED_FIFO, &parameters) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning just for a normal exit, so that is checked first; a child ended by a
  // signal counts as no grant.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SwitchRun, PacingPriorityIsChosenAndTurnedOff) {
  // The expectation follows the machine, since a container may refuse real-time priority even to
  // root. The fork is made for root alone, as && stops at the first false.
  const std::string grant = ::geteuid() == 0 && RootGetsRealTime()
                                ? "Pacing: real-time priority 50.\n"
                                : "Pacing: normal priority (no real-time grant).\n";
  const std::string off = "Pacing: normal priority (real-time turned off).\n";
  // /dev/null is treated as a device, whose pauses are really waited out, so priority matters
  // there. Setting KELVANE_REALTIME to 1 changes nothing against leaving it unset, and 0 equals
  // the switch.
  const struct {
    std::string output;
    std::vector<std::string> switches;
    std::map<std::string, std::string> environment;
    std::string line;
  } cases[] = {
      {"/dev/null", {}, {}, grant},
      {"/dev/null", {}, {{"KELVANE_REALTIME", "1"}}, grant},
      {"/dev/null", {"--no-realtime"}, {}, off},
      {"/dev/null", {}, {{"KELVANE_REALTIME", "0"}}, off},
      {"/dev/null",
       {"--byte-pause=0"},
       {},
       "Pacing: normal priority (no pause after each byte).\n"},
      {"out.syx", {}, {}, ""},  // a capture's pauses take no time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " " + ::testing::PrintToString(c.switches));
    output = c.output;
    std::vector<std::string> arguments = c.switches;
    // A single byte keeps the real waiting short.
    arguments.insert(arguments.end(), {"/V", "F8"});
    const ChildResult result = Run(arguments, c.environment);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(PacingLine(result.out), c.line);
  }
}

// User 1000, with no real-time grant of their own, runs the program as it is built and as a
// setuid root install: the install's privilege never gives its pauses real-time priority.
TEST_F(SwitchRun, NoRealTimePriorityWithoutTheUsersOwnGrant) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
  const std::string install = dir / "kelvane";
  // Owner and mode are changed on a copy, so the built program itself stays as it is.
  std::filesystem::copy_file(BuiltProgram(), install);
  // User 1000 needs search permission on the folder to start the copy inside it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(install.c_str(), 0, 0), 0);
  // The leading 4 is the set-user-ID bit. It is set after the chown because a change of owner can
  // clear it.
  ASSERT_EQ(::chmod(install.c_str(), 04755), 0);
  for (const std::string& program : {BuiltProgram(), install}) {
    SCOPED_TRACE(program);
    const ChildResult result = RunChild({.arguments = {"/V", "F8"},
                                         .output = "/dev/null",
                                         .user = 1000,
                                         .max_realtime_priority = 0,
                                         .program = program});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(PacingLine(result.out), "Pacing: normal priority (no real-time grant).\n");
  }
}

// The device number is added to 10h in the byte after the maker's: 5 gives 15, A gives 1A. The GS
// checksum stays 0B for every device, as it covers address and data alone: 40 + 01 + 30 + 04 =
// 75h, and 80h - 75h = 0Bh.
TEST_F(SwitchRun, DeviceNumberGoesIntoXgAndGsMessagesOnly) {
  const std::vector<std::string> items{"MODE=XG", "GS_REVERB=HALL2", "XG_MASTERVOL=7F", "MODE=GM",
                                       "F0 43 10 4C 00 00 7E 00 F7"};
  const struct {
    std::vector<std::string> switches;
    std::map<std::string, std::string> environment;
    std::string device;  // the byte after 43 and 41
    std::string verbose;
  } cases[] = {
      {{}, {}, "10", "Device number: 0 (XG and GS messages carry 10).\n"},
      {{"/D=5"}, {}, "15", "Device number: 5 (XG and GS messages carry 15).\n"},
      {{"--device=a"}, {}, "1A", "Device number: A (XG and GS messages carry 1A).\n"},
      {{}, {{"KELVANE_DEVICE", "f"}}, "1F", "Device number: F (XG and GS messages carry 1F).\n"},
      {{"/D2"},
       {{"KELVANE_DEVICE", "x"}},
       "12",
       "Device number: 2 (XG and GS messages carry 12).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.switches));
    std::vector<std::string> arguments = c.switches;
    arguments.push_back("/V");
    arguments.insert(arguments.end(), items.begin(), items.end());
    const ChildResult result = Run(arguments, c.environment);
    ASSERT_EQ(result.status, 0) << result.err;
    // Joining the neighbouring lines in one search also fixes the place of the device line,
    // between the pauses and the ready message.
    EXPECT_NE(result.out.find("ms after each message.\n" + c.verbose + "MPU-401 ready.\n"),
              std::string::npos)
        << result.out;
    // Universal messages keep their 7F, raw data is sent as given.
    EXPECT_EQ(ReadWholeFile(dir / output),
              HexByteString("F0 43 " + c.device + " 4C 00 00 7E 00 F7 F0 41 " + c.device +
                            " 42 12 40 01 30 04 0B F7 F0 7F 7F 04 01 00 7F F7 F0 7E 7F 09 01 F7 "
                            "F0 43 10 4C 00 00 7E 00 F7"));
  }
}

// Status 3 means that the run went to its end but something given was left out; the warning says
// what. Quiet mode does not silence that warning.
TEST_F(SwitchRun, ExitStatusTellsWhetherEverythingGivenWasSent) {
  // The second line has an unknown value, so a fault inside a script must reach the exit status
  // too. The case names it SETUP, without the ending.
  dir.Write("SETUP.CFG", "MODE=XG\nR_TYPE=HALL9\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{"MODE=XG", "F7"}, 0, ""},
      {{"MPU_RESET"}, 0, ""},  // the capture's virtual interface acknowledges
      {{"/Q", "MODE=XX", "F7"}, 3, "WARNING: Unknown operating mode: XX (did you mean XG?)\n"},
      {{"SETUP"}, 3, "WARNING: Unknown reverb type: HALL9 (did you mean HALL1?)\n"},
      {{"MISSING.CFG", "F7"}, 3, "WARNING: File not found: MISSING.CFG\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ChildResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // Warnings belong to standard error alone, so that redirecting the normal output does not hide
    // them.
    EXPECT_EQ(result.out.find("WARNING"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelvane::testing
