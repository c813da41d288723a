// Black-box tests of --explain: every sample script, captured, explained and run again, sends
// the same bytes (from a .mid, the same events within 1 ms); the explanations checked in
// beside the expected captures send those captures; the console, the statuses and memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/midi_file_maker.h"
#include "testing/midi_file_reader.h"
#include "testing/program_text.h"
#include "testing/sample_scripts.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = KELVANE_EXAMPLES;

// The sample scripts' names, without ".CFG".
std::vector<std::string> Examples() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".CFG" && !WaitsForAnswers(entry.path())) {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The switches of a script's run line, "// kelvane SWITCHES NAME", its second line.
std::vector<std::string> HeaderSwitches(const std::string& script) {
  std::istringstream lines(script);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  std::istringstream words(line);
  std::vector<std::string> switches;
  for (std::string word; words >> word;) switches.push_back(word);
  EXPECT_GE(switches.size(), 3u) << line;
  if (switches.size() < 3 || switches[0] != "//" || switches[1] != "kelvane" ||
      switches.back() != "NAME") {
    ADD_FAILURE() << "no run line: " << line;
    return {};
  }
  return std::vector<std::string>(switches.begin() + 2, switches.end() - 1);
}

class ExplainProgramTest : public ::testing::Test {
 protected:
  ChildResult Run(const std::vector<std::string>& arguments, const std::string& directory) {
    ChildOptions options{.arguments = arguments, .directory = directory};
    return RunChild(options);
  }

  // Captures the sample script `name` to `capture`, run from the samples' folder.
  void Capture(const std::string& name, const std::string& capture) {
    const ChildResult result = Run({"--output=" + capture, name}, kExamples.string());
    ASSERT_EQ(result.status, 0) << result.err;
  }

  // Explains `capture`: the script, checked to be all that reached standard output.
  std::string Explain(const std::string& capture) {
    const ChildResult result = Run({"--explain", capture}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, kBanner);
    EXPECT_TRUE(result.out.starts_with("// " + capture + ": ")) << result.out;
    return result.out;
  }

  // Runs a script with the switches of its run line, to `output`, with another device number
  // in the environment, which the run line's --device must overrule.
  void RunScript(const std::string& script, const std::string& output) {
    dir.Write("again.CFG", script);
    std::vector<std::string> arguments = HeaderSwitches(script);
    arguments.push_back("--output=" + output);
    arguments.push_back("again");
    ChildOptions options{
        .arguments = arguments, .environment = {{"KELVANE_DEVICE", "5"}}, .directory = dir.path()};
    const ChildResult result = RunChild(options);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
  }

  TempFolder dir;
};

TEST_F(ExplainProgramTest, EverySampleComesBackByteForByteFromItsSyxCapture) {
  for (const std::string& name : Examples()) {
    SCOPED_TRACE(name);
    const std::string capture = dir / (name + ".syx");
    Capture(name, capture);
    RunScript(Explain(capture), dir / "back.syx");
    const std::string bytes = ReadExistingFile(capture);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(ReadWholeFile(dir / "back.syx"), bytes);
  }
}

// From a .mid: the same events, each within 1 ms of its time, with the pauses of the header;
// made with the default pauses and with others, which the explanation must find.
TEST_F(ExplainProgramTest, EverySampleComesBackInTimeFromItsMidiCapture) {
  for (const std::vector<std::string>& pauses :
       std::vector<std::vector<std::string>>{{}, {"--byte-pause=3", "--message-pause=7"}}) {
    for (const std::string& name : Examples()) {
      SCOPED_TRACE(name + (pauses.empty() ? "" : " " + pauses[0] + " " + pauses[1]));
      const std::string capture = dir / (name + ".mid");
      std::vector<std::string> arguments = pauses;
      arguments.push_back("--output=" + capture);
      arguments.push_back(name);
      ASSERT_EQ(Run(arguments, kExamples.string()).status, 0);
      const std::string script = Explain(capture);
      RunScript(script, dir / "back.mid");
      const MidiFileContents sent = ReadMidiFile(ReadExistingFile(capture));
      const MidiFileContents again = ReadMidiFile(ReadWholeFile(dir / "back.mid"));
      ASSERT_EQ(sent.error, "");
      ASSERT_EQ(again.error, "");
      EXPECT_EQ(again.replayed, sent.replayed);
      ASSERT_EQ(again.events.size(), sent.events.size()) << script;
      for (size_t i = 0; i < sent.events.size(); ++i) {
        EXPECT_NEAR(again.events[i].time_ms, sent.events[i].time_ms, 1.0) << "event " << i;
      }
    }
  }
}

// Each explanation checked in beside an expected capture sends that capture.
TEST_F(ExplainProgramTest, TheCheckedInExplanationsSendTheExpectedCaptures) {
  for (const std::string& name : Examples()) {
    SCOPED_TRACE(name);
    const fs::path explained = kExamples / "expected" / (name + ".explained.CFG");
    ASSERT_TRUE(fs::exists(explained))
        << explained << " is missing: in examples/expected, kelvane --explain " << name << ".syx > "
        << name << ".explained.CFG makes it";
    RunScript(ReadExistingFile(explained), dir / "back.syx");
    EXPECT_EQ(ReadWholeFile(dir / "back.syx"),
              ReadExistingFile(kExamples / "expected" / (name + ".syx")));
  }
}

TEST_F(ExplainProgramTest, TheSwitchFormsAndStandardInput) {
  dir.Write("gm.syx", "\xF0\x7E\x7F\x09\x01\xF7");
  const std::string script =
      "// gm.syx: 6 bytes, read back as a script by kelvane --explain\n"
      "// kelvane NAME\n"
      "MODE=GM\n";
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--explain", "gm.syx"}, {"--explain=gm.syx"}, {"/E=gm.syx"}, {"-E", "gm.syx"}}) {
    SCOPED_TRACE(arguments[0]);
    const ChildResult result = Run(arguments, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, script);
    EXPECT_EQ(result.err, kBanner);
  }

  // From a pipe, as "-" and by its path: its size is told at its end, and since it is read
  // once, as it comes, the run line names the device number its messages might hold.
  for (const std::string& name : {std::string("-"), std::string("/dev/stdin")}) {
    SCOPED_TRACE(name);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], "\xF0\x7E\x7F\x09\x01\xF7", 6), 6);
    ::close(ends[1]);
    ChildOptions options{.arguments = {"--explain", name}, .directory = dir.path()};
    options.stdin_fd = ends[0];
    const ChildResult result = RunChild(options);
    ::close(ends[0]);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "// " + (name == "-" ? std::string("standard input") : name) +
                              ", read back as a script by kelvane --explain\n"
                              "// kelvane --device=0 NAME\n"
                              "MODE=GM\n"
                              "// 6 bytes\n");
  }
}

TEST_F(ExplainProgramTest, WhatCannotBeExplainedEndsTheRun) {
  dir.Write("song.mid", "RIFF....WAVE");
  dir.Write("gm.syx", "\xF0\x7E\x7F\x09\x01\xF7");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } kCases[] = {
      {{"--explain", "song.mid"},
       1,
       kBanner + "ERROR: Not a MIDI file: song.mid (no MThd header)\n"},
      {{"--explain", "none.syx"},
       2,
       kBanner + "Runtime error 002 at none.syx: No such file or directory.\n"},
      {{"--explain", "gm.syx", "MODE=XG"},
       2,
       kBanner + "ERROR: --explain sends nothing, so it takes no items: MODE=XG\n"},
      // Standard input is read once: the explanation's, or a script's.
      {{"--explain", "-", "-"},
       2,
       kBanner + "ERROR: --explain sends nothing, so it takes no items: -\n"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.arguments[1]);
    const ChildResult result = Run(test.arguments, dir.path());
    EXPECT_EQ(result.status, test.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, test.err);
  }
  const ChildResult result = Run({"--explain"}, dir.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "ERROR: Missing file name: --explain\n");
}

// The most memory a run of `kelvane --explain NAME` held (KiB), its script written to a file.
long ExplainedInMemory(const TempFolder& dir, const std::string& name) {
  ChildOptions options{.arguments = {"--explain", name}, .directory = dir.path()};
  // Under AddressSanitizer freed memory is kept back for a while unless told otherwise.
  options.environment = {
      {"ASAN_OPTIONS", "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}};
  const int lines = ::open((dir / (name + ".cfg")).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_GE(lines, 0);
  options.stdout_fd = lines;
  Child child(options);
  ReadAll(child.err());
  const ChildExit exit = child.Wait();
  ::close(lines);
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  return exit.max_rss_kib;
}

// A .mid is held once, whole: 1,100 tracks at the usual limit of 1,024 descriptors are
// explained, and 20,000 tracks (240 KB) take little more memory than one.
TEST_F(ExplainProgramTest, ManyTracksNeedNoDescriptorsAndLittleMemory) {
  const auto tracks = [](size_t count) {
    std::string file = "MThd" + BigEndian(6, 4) + BigEndian(1, 2) +
                       BigEndian(static_cast<uint32_t>(count), 2) + BigEndian(500, 2);
    for (size_t i = 0; i < count; ++i) {
      file += "MTrk" + BigEndian(8, 4) + std::string("\x00\xC0\x01\x00\xFF\x2F\x00\x00", 8);
    }
    return file;
  };
  dir.Write("many.mid", tracks(1100));
  ChildOptions options{.arguments = {"--explain", "many.mid"}, .directory = dir.path()};
  options.max_open_files = 1024;
  const ChildResult result = RunChild(options);
  EXPECT_EQ(result.status, 0) << result.err;
  // The header's three lines (all at one time: no pauses, and how late a slower replay is).
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3 + 1100);

  dir.Write("one.mid", tracks(1));
  dir.Write("more.mid", tracks(20000));
  const long one_kib = ExplainedInMemory(dir, "one.mid");
  const long more_kib = ExplainedInMemory(dir, "more.mid");
  EXPECT_LT(more_kib, one_kib + 8 * 1024) << "maximum resident sets in KiB";
}

// A SysEx of 8 MiB streams through: neither it nor its 32 MB script is held, beside what
// explaining one message takes (the command table's index).
TEST_F(ExplainProgramTest, MemoryStaysBoundedForALargeDump) {
  dir.Write("small.syx", "\xF0\x43\x10\x4C\x55\xF7");
  {
    std::ofstream dump(dir / "big.syx", std::ios::binary);
    dump << "\xF0\x43\x10\x4C";
    const std::string block(1 << 20, '\x55');
    for (int i = 0; i < 8; ++i) dump << block;
    dump << "\xF7";
  }
  const long small_kib = ExplainedInMemory(dir, "small.syx");
  const long big_kib = ExplainedInMemory(dir, "big.syx");
  EXPECT_GT(fs::file_size(dir / "big.syx.cfg"), 32u << 20);
  EXPECT_LT(big_kib, small_kib + 4 * 1024) << "maximum resident sets in KiB";
}

}  // namespace
}  // namespace kelvane::testing
