// Black-box tests of --settings and --changes: the round trip of every sample script and every
// dump among the fixtures, the whole text of a --changes script, and the usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/program_text.h"
#include "testing/sample_scripts.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = KELVANE_EXAMPLES;
const fs::path kFixtures = KELVANE_FIXTURES;

ChildResult RunSettings(const std::vector<std::string>& arguments,
                        const std::string& directory = ".") {
  return RunChild(ChildOptions{.arguments = arguments, .directory = directory});
}

// The script below its header: the lines after the first comment lines.
std::string Body(const std::string& script) {
  size_t at = 0;
  while (script.compare(at, 3, "// ") == 0) at = script.find('\n', at) + 1;
  return script.substr(at);
}

// --settings of `item`, then of the script it wrote: the same below the header.
void ExpectRoundTrip(const std::string& item, const std::string& directory) {
  SCOPED_TRACE(item);
  const ChildResult first = RunSettings({"--settings", item}, directory);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, kBanner);
  TempFolder folder;
  folder.Write("again.cfg", first.out);
  const ChildResult second = RunSettings({"--settings", "again.cfg"}, folder.path());
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Body(second.out), Body(first.out)) << first.out;
}

TEST(Settings, EverySampleScriptComesBackTheSame) {
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".CFG" || WaitsForAnswers(entry.path())) continue;
    ExpectRoundTrip(entry.path().stem().string(), kExamples.string());
    ++checked;
  }
  EXPECT_GE(checked, 19);
}

TEST(Settings, EveryFixtureDumpComesBackTheSame) {
  int checked = 0;
  for (const fs::path& folder : {kExamples / "expected", kFixtures / "sysex"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".syx") continue;
      ExpectRoundTrip(entry.path().string(), ".");
      ++checked;
    }
  }
  EXPECT_GE(checked, 23);
}

TEST(Settings, ScriptOfADumpAndItsChanges) {
  TempFolder folder;
  // XG System On, then part 1's volume and reverb HALL 1 at their defaults, the reverb
  // return changed, and a note.
  folder.Write("state.syx", HexByteString("F0 43 10 4C 00 00 7E 00 F7 F0 43 10 4C 08 00 0B 64 F7 "
                                          "F0 43 10 4C 02 01 00 01 00 F7 F0 43 10 4C 02 01 0C 50 "
                                          "F7 90 3C 40"));
  const ChildResult all = RunSettings({"--settings", "state.syx"}, folder.path());
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out,
            "// state.syx: 40 bytes; the settings they make, by kelvane --settings\n"
            "MODE=XG\n"
            "R_TYPE=HALL1\n"
            "R_RETURN=50\n"
            "P_VOLUME=0=64\n"
            "90H 3CH 40H  // note on, channel 0: 3C 40\n");
  const ChildResult changes = RunSettings({"--settings", "--changes", "state.syx"}, folder.path());
  EXPECT_EQ(changes.status, 0);
  EXPECT_EQ(changes.out,
            "// state.syx: 40 bytes; the settings they make, by kelvane --settings --changes\n"
            "// only what differs from the defaults after XG System On\n"
            "// left out: 1 channel and real-time messages that set nothing kept here (notes, "
            "controllers)\n"
            "MODE=XG\n"
            "R_RETURN=50\n");
  // Only defaults, and no reset: the header says what was compared with, and nothing more.
  const ChildResult defaults = RunSettings(
      {"--settings", "--changes", "P_VOLUME=0=64", "R_TYPE=HALL1", "--device=2"}, folder.path());
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_EQ(defaults.out,
            "// P_VOLUME=0=64, R_TYPE=HALL1; the settings they make, by kelvane --settings "
            "--changes\n"
            "// kelvane --device=2 NAME\n"
            "// only what differs from the defaults after XG System On (the input holds no "
            "reset)\n");
}

// A data set kept as data for its wrong checksum is sent again only with the check off: the
// run line says so, and read with it the script comes back the same.
TEST(Settings, DataWithAWrongChecksumKeepsItsRunLine) {
  TempFolder folder;
  folder.Write("bad.syx", HexByteString("F0 41 10 42 12 40 01 33 40 4D F7"));
  const ChildResult first = RunSettings({"--settings", "bad.syx"}, folder.path());
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out,
            "// bad.syx: 11 bytes; the settings they make, by kelvane --settings\n"
            "// kelvane --checksums=off NAME\n"
            "F0H 41H 10H 42H 12H 40H 01H 33H 40H 4DH F7H  // GS data set 40 01 33 = 40 (checksum "
            "wrong)\n");
  folder.Write("again.cfg", first.out);
  const ChildResult second =
      RunSettings({"--settings", "--checksums=off", "again.cfg"}, folder.path());
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Body(second.out), Body(first.out));
}

TEST(Settings, UsageErrorsAndWarnings) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } kCases[] = {
      {{"--changes", "XG"}, 2, "ERROR: --changes needs --settings\n"},
      {{"--settings"}, 2, kBanner + "ERROR: --settings needs files to read\n"},
      {{"--settings", "--explain=a.syx"},
       2,
       kBanner + "ERROR: --settings and --explain cannot be used together\n"},
      {{"--settings", "P_VOLUME=0=64", "R_TYPO=HALL1"},
       3,
       kBanner + "WARNING: Unknown command or file: R_TYPO (did you mean R_TYPE?)\n"},
  };
  TempFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.back());
    const ChildResult result = RunSettings(c.arguments, folder.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace kelvane::testing
