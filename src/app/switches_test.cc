// Tests for the switch table and the values the switches take.
#include "app/switches.h"

#include <gtest/gtest.h>

#include <set>

#include "common/stop.h"
#include "system/system_files.h"
#include "testing/memory_console.h"

namespace kelvane {
namespace {

// The switch pass over `given`, as arguments after the program's name, with the argument
// list it read, which its items point into: bind both, and the list lives as long as the pass.
struct PassAfterName {
  // arguments is declared before pass and so is built first; ReadSwitches needs the finished list.
  // Swapping the two members would hand it a list not yet constructed.
  PassAfterName(RunState& run, const std::vector<std::string>& given)
      : arguments(WithProgramName(given)), pass(ReadSwitches(run, arguments)) {}
  // A copy would hold views into the arguments of the object it was copied from. Without a copy
  // constructor a temporary can still be bound to a reference, as the tests do.
  PassAfterName(const PassAfterName&) = delete;
  static std::vector<std::string> WithProgramName(std::vector<std::string> given) {
    // ReadSwitches starts at index 1, so without a name in front the first switch of each case
    // would be skipped.
    given.insert(given.begin(), "kelvane");
    return given;
  }
  const std::vector<std::string> arguments;
  const SwitchPass pass;
};

TEST(SwitchTable, EveryLetterAndLongNameIsOneRowsOnly) {
  std::set<char> letters;
  std::set<std::string_view> long_names;
  for (const Switch& row : kSwitches) {
    if (row.letter != '\0') {
      // insert returns false in second for a value already in the set, so a duplicate row fails
      // and prints its letter. The lookups return the first row that matches, and a later twin
      // could never be reached.
      EXPECT_TRUE(letters.insert(row.letter).second) << row.letter;
    }
    if (!row.long_name.empty()) {
      EXPECT_TRUE(long_names.insert(row.long_name).second) << row.long_name;
    }
    // A row with neither a letter nor a long name could not be selected by any argument.
    EXPECT_TRUE(row.letter != '\0' || !row.long_name.empty());
  }
}

TEST(SwitchTable, ShortAndLongFormsSetTheSameThings) {
  // Letter forms match by the first letter, so "-Hilfe" is help and "/VERBOSE" is verbose, while
  // long names must match whole: "--verb" is unknown. "---quiet" is looked up as "-quiet" and is
  // unknown too. Of two ports the later one stays.
  const struct {
    std::vector<std::string> arguments;
    bool verbose, quiet;
    uint16_t port;
    SwitchEnd end;
  } cases[] = {
      {{"/V", "-q"}, true, true, 0x330, SwitchEnd::kNone},
      {{"--verbose", "--QUIET"}, true, true, 0x330, SwitchEnd::kNone},
      {{"/VERBOSE", "MODE=XG", "-Quiet"}, true, true, 0x330, SwitchEnd::kNone},
      {{"/PORT=220", "--port=0x300"}, false, false, 0x300, SwitchEnd::kNone},
      {{"/P2A0h"}, false, false, 0x2A0, SwitchEnd::kNone},
      {{"/home/me/XG.CFG"}, false, false, 0x330, SwitchEnd::kNone},
      {{"/V", "/?", "/X"}, true, false, 0x330, SwitchEnd::kHelp},  // the first to end decides
      {{"-Hilfe"}, false, false, 0x330, SwitchEnd::kHelp},
      {{"--version", "--help"}, false, false, 0x330, SwitchEnd::kVersion},
      {{"--verb"}, false, false, 0x330, SwitchEnd::kUnknown},
      {{"--quiet=1"}, false, false, 0x330, SwitchEnd::kUnknown},
      {{"---quiet"}, false, false, 0x330, SwitchEnd::kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    MemoryConsole console;
    // A fresh state for each case: 0x330 in the table is the port that a run has when no switch
    // sets one.
    RunState run(console, SystemFiles());
    const auto& [arguments, pass] = PassAfterName(run, c.arguments);
    EXPECT_EQ(run.verbose_mode, c.verbose);
    EXPECT_EQ(run.quiet_mode, c.quiet);
    EXPECT_EQ(run.port_base, c.port);
    EXPECT_EQ(pass.end, c.end);
    EXPECT_EQ(console.text(), "");  // the pass itself prints nothing
  }
}

TEST(SwitchTable, OutputNameAsWrittenOrTheList) {
  const struct {
    std::vector<std::string> arguments;
    // nullopt means that no output switch was given; "/O=" was given and yields an empty string,
    // so the two must be compared as different results.
    std::optional<std::string> output;
    bool list;
  } cases[] = {
      {{"/O=/dev/midi1"}, "/dev/midi1", false},
      {{"-o=Setup.SYX"}, "Setup.SYX", false},  // the name keeps its case
      {{"/OUTPUT=hw:1,0"}, "hw:1,0", false},   // only the letter counts
      {{"--output=seq:FLUID Synth:0"}, "seq:FLUID Synth:0", false},
      {{"--OUTPUT=a=b"}, "a=b", false},  // everything after the first "="
      {{"/O=first.syx", "-O=second.syx"}, "second.syx", false},
      {{"/O="}, "", false},
      {{"/L"}, std::nullopt, true},
      {{"-l", "/P=220"}, std::nullopt, true},  // the list reads every switch
      {{"/LIST"}, std::nullopt, true},
      {{"--list"}, std::nullopt, true},
      {{"/home/me/out.syx"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    MemoryConsole console;
    RunState run(console, SystemFiles());
    const auto& [arguments, pass] = PassAfterName(run, c.arguments);
    EXPECT_EQ(pass.output, c.output);
    EXPECT_EQ(pass.list, c.list);
    EXPECT_EQ(pass.end, SwitchEnd::kNone);
  }
}

// Every switch that takes a value takes it after "=" or, in its long and its "-" letter form,
// as the next argument, which is then no item; "/" forms never take the next argument.
TEST(SwitchTable, ValuesAfterEqualsOrAsTheNextArgument) {
  const struct {
    std::vector<std::string> arguments;
    // Rows that name no port or pause expect the defaults, 0x330, 10 ms and 0 ms.
    uint16_t port;
    uint32_t byte_pause, message_pause;
    std::optional<std::string> output;
    // What a switch consumed must be missing here: "--port 300 MODE=XG" leaves one item, "/P=300
    // 220" leaves 220 because the value was already complete.
    std::vector<std::string_view> items;
  } cases[] = {
      {{"--port", "300", "MODE=XG"}, 0x300, 10, 0, std::nullopt, {"MODE=XG"}},
      {{"-P", "2A0h", "F7"}, 0x2A0, 10, 0, std::nullopt, {"F7"}},
      {{"--port=300", "220"}, 0x300, 10, 0, std::nullopt, {"220"}},
      {{"/P=300", "220"}, 0x300, 10, 0, std::nullopt, {"220"}},
      {{"--byte-pause", "15", "--message-pause", "40"}, 0x330, 15, 40, std::nullopt, {}},
      {{"--BYTE-PAUSE", "0", "7F"}, 0x330, 0, 0, std::nullopt, {"7F"}},
      {{"-O", "out.syx", "MODE=XG"}, 0x330, 10, 0, "out.syx", {"MODE=XG"}},
      {{"-o", "Setup.SYX"}, 0x330, 10, 0, "Setup.SYX", {}},
      {{"--output", "seq:FLUID Synth:0", "X"}, 0x330, 10, 0, "seq:FLUID Synth:0", {"X"}},
      {{"--output", "-", "F7"}, 0x330, 10, 0, "-", {"F7"}},  // taken whole, even a "-"
      {{"--output", "/V"}, 0x330, 10, 0, "/V", {}},
      {{"-O=a.syx", "b.syx"}, 0x330, 10, 0, "a.syx", {"b.syx"}},
      {{"/O=a.syx", "b.syx"}, 0x330, 10, 0, "a.syx", {"b.syx"}},
      // /O takes the output's name attached, as /P330 takes its address; a name that begins
      // with "/" makes the whole an absolute path, an item. (-OUT is a mistyped --out.)
      {{"/Oout.syx", "F7"}, 0x330, 10, 0, "out.syx", {"F7"}},
      {{"/Ohw:1,0"}, 0x330, 10, 0, "hw:1,0", {}},
      {{"/O/dev/midi1"}, 0x330, 10, 0, std::nullopt, {"/O/dev/midi1"}},
      {{"/O=/dev/midi1"}, 0x330, 10, 0, "/dev/midi1", {}},
      {{"-V", "F7", "/Q", "MODE=GM"}, 0x330, 10, 0, std::nullopt, {"F7", "MODE=GM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    MemoryConsole console;
    RunState run(console, SystemFiles());
    const auto& [arguments, pass] = PassAfterName(run, c.arguments);
    EXPECT_EQ(pass.end, SwitchEnd::kNone);
    EXPECT_EQ(run.port_base, c.port);
    // The table holds milliseconds and the run holds microseconds, so the 15 of "--byte-pause 15"
    // is compared as 15000.
    EXPECT_EQ(run.pauses.byte_us, c.byte_pause * 1000);
    EXPECT_EQ(run.pauses.message_ms, c.message_pause);
    EXPECT_EQ(pass.output, c.output);
    EXPECT_EQ(pass.items, c.items);
  }
}

TEST(SwitchTable, InvalidValuesStopWithTheArgumentAsGiven) {
  // A value taken from the next argument is reported with its switch, as "--port 33O", but "/P"
  // followed by 330 reports "/P" alone, as 330 was never joined to it. An empty next argument
  // leaves the blank at the end of "-P ".
  const struct {
    std::vector<std::string> arguments;
    const char* report;
  } cases[] = {
      {{"/P=33O"}, "ERROR: Invalid port address: /P=33O"},
      {{"--port"}, "ERROR: Invalid port address: --port"},
      {{"--port", "33O", "MODE=XG"}, "ERROR: Invalid port address: --port 33O"},
      {{"-P", ""}, "ERROR: Invalid port address: -P "},
      {{"/P", "330"}, "ERROR: Invalid port address: /P"},  // a "/" form takes no next argument
      {{"--byte-pause=1001"}, "ERROR: Invalid pause: --byte-pause=1001"},
      {{"--byte-pause", "1001"}, "ERROR: Invalid pause: --byte-pause 1001"},
      {{"--Message-Pause="}, "ERROR: Invalid pause: --Message-Pause="},
      {{"/O"}, "ERROR: Missing output name: /O"},
      {{"/O", "out.syx"}, "ERROR: Missing output name: /O"},
      {{"--output"}, "ERROR: Missing output name: --output"},
      {{"-OUT"}, "ERROR: Missing output name: -OUT"},
      {{"-O"}, "ERROR: Missing output name: -O"},  // nothing after it
      {{"/D=10"}, "ERROR: Invalid device number: /D=10"},
      {{"--device", "g"}, "ERROR: Invalid device number: --device g"},
      {{"/DEVICE"}, "ERROR: Invalid device number: /DEVICE"},
      {{"--chunk=65536"}, "ERROR: Invalid chunk size: --chunk=65536"},
      {{"--chunk", "80h"}, "ERROR: Invalid chunk size: --chunk 80h"},
      {{"--chunk-pause=1001"}, "ERROR: Invalid pause: --chunk-pause=1001"},
      {{"--chunk-pause=0.5"}, "ERROR: Invalid pause: --chunk-pause=0.5"},  // whole ms only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    MemoryConsole console;
    RunState run(console, SystemFiles());
    try {
      PassAfterName(run, c.arguments);
      // Reached only when the constructor returns, that is, when no RunStop was thrown; without it
      // a value wrongly accepted would pass unnoticed.
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), 2);
      EXPECT_EQ(stop.report(), c.report);
    }
  }
}

TEST(DeviceNumber, OneHexDigitInEitherCase) {
  // The length decides before the value: "10" and "0F" are refused for having two characters, ""
  // for having none.
  const struct {
    const char* text;
    std::optional<uint8_t> device;
  } cases[] = {
      {"0", 0x0},          {"9", 0x9},           {"a", 0xA},           {"F", 0xF},
      {"", std::nullopt},  {"10", std::nullopt}, {"0F", std::nullopt}, {" 1", std::nullopt},
      {"G", std::nullopt}, {"-1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDeviceNumber(c.text), c.device);
  }
  // The second table goes through the switch pass, to cover the forms in which the digit can
  // arrive: after "=", attached to the letter, and as the next argument.
  const struct {
    std::vector<std::string> arguments;
    uint8_t device;
  } switches[] = {
      {{"/D=3", "--device=C"}, 0xC},  // the last one given
      {{"/d7"}, 0x7},
      {{"--device", "b", "MODE=XG"}, 0xB},
      {{"-D", "5"}, 0x5},
  };
  for (const auto& c : switches) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    MemoryConsole console;
    RunState run(console, SystemFiles());
    const auto& [arguments, pass] = PassAfterName(run, c.arguments);
    EXPECT_TRUE(pass.device_given);
    EXPECT_EQ(pass.end, SwitchEnd::kNone);
    EXPECT_EQ(run.device_number, c.device);
  }
}

TEST(PortAddress, HexDigitsOnlyWithZeroXOrH) {
  // The parser is called directly here, so the marks are in upper case as it expects; ApplyPort
  // does the conversion in a run. One mark is removed at most, so "0X330H" and "330HH" keep an H
  // that is no hex digit. FFFE is the highest address taken.
  const struct {
    const char* text;
    std::optional<uint16_t> address;
  } cases[] = {
      {"330", 0x330},
      {"0X330", 0x330},
      {"330H", 0x330},
      {"0330", 0x330},
      {"A", 0xA},
      {"FFFE", 0xFFFE},
      {"33O", std::nullopt},
      {"3 30", std::nullopt},
      {"", std::nullopt},
      {"0X", std::nullopt},
      {"H", std::nullopt},
      {"0X330H", std::nullopt},
      {"0", std::nullopt},
      {"FFFF", std::nullopt},
      {"12345", std::nullopt},
      {"330HH", std::nullopt},
      {"$330", std::nullopt},
      {"-330", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePortAddress(c.text), c.address);
  }
}

TEST(Pause, DecimalDigitsWithinTheLimit) {
  // With the limit of 1000 used below, 1000 passes and 1001 does not. "0010" is decimal 10, not
  // octal. 99999999999 does not fit in 32 bits and fails in the conversion, before the limit
  // matters.
  const struct {
    const char* text;
    std::optional<uint32_t> pause;
  } cases[] = {
      {"0", 0u},
      {"15", 15u},
      {"0010", 10u},
      {"1000", 1000u},
      {"1001", std::nullopt},
      {"", std::nullopt},
      {"+5", std::nullopt},
      {"-0", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1E3", std::nullopt},
      {"0x10", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePause(c.text, 1000), c.pause);
  }
}

// The byte pause takes up to three decimals (microseconds); the others whole milliseconds.
TEST(Pause, TheBytePauseTakesFractionsOfAMillisecond) {
  // 1000.0 is exactly the limit and 1000.001 is one microsecond above it. "0,5" has no point, so
  // the whole text is read as the number before it and stops at the comma. "0.-5" has valid digits
  // before the point and fails on the sign after it.
  const struct {
    const char* text;
    std::optional<uint32_t> us;
  } cases[] = {
      {"0.32", 320},
      {"10", 10000},
      {"0.005", 5},
      {"1000", 1'000'000},
      {"1000.0", 1'000'000},
      {"999.999", 999'999},
      {"1000.001", std::nullopt},
      {"0.3215", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"0,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"-0.5", std::nullopt},
      {"0.-5", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseBytePause(c.text), c.us);
  }
}

TEST(SwitchTable, TheChunkSwitchesSetTheChunkPauses) {
  MemoryConsole console;
  RunState run(console, SystemFiles());
  // The pass itself is dropped at once; the settings remain because the handlers write them
  // through the reference to run.
  PassAfterName(run, {"--chunk=128", "--chunk-pause", "10", "--byte-pause=0.32", "F7"});
  // The whole struct is compared, so message_ms is checked too: no switch set it and it must still
  // be 0.
  EXPECT_EQ(run.pauses,
            (Pauses{.byte_us = 320, .message_ms = 0, .chunk_bytes = 128, .chunk_pause_ms = 10}));
}

}  // namespace
// A script line is taken as a switch only when it is one exactly, in a form the command line
// takes; the old-style comment lines that begin with "/" or "-" stay silent comments.
TEST(SwitchInScript, ExactSwitchesOnlyWithTheScriptCommandWhereOneExists) {
  // The pass would take "/Verbose" and "/V=1" by their letter, but a script line needs the bare
  // letter or a value that fits, so both are comments here. "/Dx" fails because x is no device
  // number.
  const struct {
    std::string_view line;
    // Three results are told apart: nullopt for a line that is no switch, an empty string for a
    // switch without a script command, and text where a command exists.
    std::optional<std::string> hint;
  } cases[] = {
      {"/D=3", ""},
      {"/V", ""},
      {"-q", ""},
      {"/O=other.syx", ""},
      {"/O=/dev/midi1", ""},
      {"/P330", ""},
      {"/D3", ""},
      {"--verbose", ""},
      {"--VERBOSE", ""},
      {"--byte-pause=0", "; in a script BYTE_PAUSE= sets it, in hex"},
      {"--message-pause 20", "; in a script MESSAGE_PAUSE= sets it, in hex"},
      {"--chunk=40", "; in a script CHUNK= sets it, in hex"},
      {"--chunk-pause=5", "; in a script CHUNK_PAUSE= sets it, in hex"},
      {"--wait=3", ""},
      // Comments, file names and what no command line takes.
      {"/ reverb section", std::nullopt},
      {"-- part 1 --", std::nullopt},
      {"----------", std::nullopt},
      {"/Old notes", std::nullopt},
      {"/Verbose", std::nullopt},
      {"/Obsolete", std::nullopt},
      {"/Dx", std::nullopt},
      {"/V=1", std::nullopt},
      {"/D=", std::nullopt},
      {"/D", std::nullopt},
      {"--verbose=1", std::nullopt},
      {"--byte-pause", std::nullopt},
      {"--byte-pause=", std::nullopt},
      {"--verbsoe", std::nullopt},
      {"/usr/share/kelvane/examples/XG.CFG", std::nullopt},
      {"/", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SwitchInScript(c.line), c.hint) << c.line;
  }
}

}  // namespace kelvane
