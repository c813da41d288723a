// Tests for the output switches: which arguments they are, and the name as written.
#include "app/output_switches.h"

#include <gtest/gtest.h>

#include "common/stop.h"

namespace kelvane {
namespace {

// The long forms must match whole, so "--outputs=x" is refused although "/OUTPUT=hw:1,0" applies
// by its second character. For "/O=" the expected name is an empty string, not nullopt: a name was
// given.
TEST(OutputSwitches, NameAsWrittenOrTheList) {
  const struct {
    const char* argument;
    bool applies;
    std::optional<std::string> name;
    bool list;
  } kCases[] = {
      {"/O=/dev/midi1", true, "/dev/midi1", false},
      {"-o=Setup.SYX", true, "Setup.SYX", false},  // the name keeps its case
      {"/OUTPUT=hw:1,0", true, "hw:1,0", false},   // only the second character counts
      {"--output=seq:FLUID Synth:0", true, "seq:FLUID Synth:0", false},
      {"--OUTPUT=a=b", true, "a=b", false},  // everything after the first "="
      {"/O=", true, "", false},
      {"/L", true, std::nullopt, true},
      {"-l", true, std::nullopt, true},
      {"/LIST", true, std::nullopt, true},
      {"--list", true, std::nullopt, true},
      {"/V", false, std::nullopt, false},
      {"--outputs=x", false, std::nullopt, false},
      {"--verbose", false, std::nullopt, false},
      {"O=x", false, std::nullopt, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    // A new choice for each row, since ApplyOutputSwitch only adds to what it is given and a name
    // or list flag would carry over.
    OutputChoice choice;
    EXPECT_EQ(ApplyOutputSwitch(c.argument, choice), c.applies);
    EXPECT_EQ(choice.name, c.name);
    EXPECT_EQ(choice.list, c.list);
  }
}

TEST(OutputSwitches, LaterSwitchWinsAndBothWinOverTheEnvironment) {
  OutputChoice choice;
  EXPECT_EQ(ChosenOutput(choice, "env.syx"), "env.syx");
  // With neither switch nor variable the result is empty, the name that stands for the I/O ports.
  EXPECT_EQ(ChosenOutput(choice, std::nullopt), "");
  ApplyOutputSwitch("/O=first.syx", choice);
  ApplyOutputSwitch("-O=second.syx", choice);
  EXPECT_EQ(ChosenOutput(choice, "env.syx"), "second.syx");
}

// Both the short and the long spellings reach the same check for "=", and the report repeats the
// argument as typed, not in the upper case used for matching.
TEST(OutputSwitches, NameMissing) {
  for (const char* argument : {"/O", "--output", "-OUT"}) {
    SCOPED_TRACE(argument);
    OutputChoice choice;
    try {
      ApplyOutputSwitch(argument, choice);
      // Without this, a call that returned normally would skip the handler and its checks, and the
      // test would pass.
      ADD_FAILURE() << "applied";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), kExitBadUsage);
      EXPECT_EQ(stop.report(), "ERROR: Missing output name: " + std::string(argument));
    }
  }
}

}  // namespace
}  // namespace kelvane
