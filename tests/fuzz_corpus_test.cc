// The fuzz harness's checks over the seed corpus and over the inputs the fuzzer found, as
// part of the ordinary test suite.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/explain_checks.h"
#include "fuzz/fuzz_checks.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"

namespace kelvane::fuzzing {
namespace {

using std::string_view_literals::operator""sv;

using testing::BytesOf;

CheckResult Check(std::string_view input) {
  const std::vector<uint8_t> bytes = BytesOf(input);
  const std::optional<FuzzCase> fuzz_case = Decode(bytes);
  if (!fuzz_case) return {"input refused by the harness\n", 0, ""};
  return RunAndCheck(*fuzz_case);
}

TEST(FuzzCorpus, EverySeedKeepsTheInvariants) {
  int seeds = 0;
  int messages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KELVANE_FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().filename().string());
    const CheckResult result = Check(testing::ReadExistingFile(entry.path()));
    EXPECT_EQ(result.failures, "");
    messages += result.messages;
    ++seeds;
  }
  EXPECT_GE(seeds, 10);
  EXPECT_GE(messages, 50) << "the checks saw too few messages to mean anything";
}

TEST(FuzzHarness, InjectedFaultsEndTheRunTheirOwnWay) {
  const struct {
    std::string_view input;
    std::string_view ending;
  } cases[] = {
      // From the second item on no directory can be read: "fade" must not become raw data.
      {"\x00\x01MODE=XG\nfade\nF7\0fade.cfg\nXG_MASTERVOL=40\n\0!lookups"sv,
       "24 Runtime error 024 at fade.CFG: Too many open files."},
      // Commands look nothing up.
      {"\0\0MODE=XG\nR_TYPE=HALL1\0!lookups"sv, "completed"},
      {"\x00\x03MODE=XG\nR_TYPE=HALL1\nsetup\0setup.cfg\nBANK_MSB=*=7F\n\0!memory"sv,
       "out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input.substr(2)));
    const CheckResult result = Check(c.input);
    EXPECT_EQ(result.failures, "");
    EXPECT_EQ(result.ending, c.ending);
  }
  EXPECT_FALSE(Decode(BytesOf("\x00\x00MODE=XG\0!unknown"sv)).has_value());
}

TEST(FuzzHarness, RefusesNamesThatLeadOutOfItsDirectory) {
  const struct {
    std::string_view input;
    bool accepted;
  } cases[] = {
      {"\0\0../etc/passwd"sv, false},
      {"\0\0/ETC/PASSWD"sv, false},
      {"\0\0sub/x = 1"sv, false},
      {"\0\0A\0a.cfg\nMODE=XG\r../x"sv, false},
      {"\0\0A\0../a.cfg\nMODE=XG"sv, false},
      {"\0\0A\0a>/etc/passwd"sv, false},
      // Slashes that name no path: a "/" line, a comment, a value.
      {"\0\0/ note\n// x/y\nMODE=XG // a/b\nR_TIME=4/0"sv, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input.substr(2)));
    EXPECT_EQ(Decode(BytesOf(c.input)).has_value(), c.accepted);
  }
}

// Every seed of the explain fuzzer comes back exactly.
TEST(ExplainFuzzCorpus, EverySeedIsSentBackExactly) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KELVANE_EXPLAIN_CORPUS)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(ExplainAndCheck(BytesOf(testing::ReadExistingFile(entry.path()))), "");
    ++seeds;
  }
  EXPECT_GE(seeds, 10);
}

}  // namespace
}  // namespace kelvane::fuzzing
