// The name rules of midi:NAME (and seq:'s client names) as one table over a listed set.
#include "outputs/output_names.h"

#include <gtest/gtest.h>

#include "common/stop.h"

namespace kelvane {
namespace {

// As a list shows them: a longer name that begins with a whole one listed first, two
// identical units, and names that share a part.
std::vector<NamedOutput> Listed() {
  std::vector<NamedOutput> outputs{
      {"VirMIDI 0-10", "hw:0,10"},      {"VirMIDI 0-1", "hw:0,1"},
      {"UM-ONE MIDI 1", "hw:1,0,0"},    {"UMX 250 MIDI 1", "hw:2,0,0"},
      {"UM-ONE MIDI 1", "hw:3,0,0"},    {"Microsoft GS Wavetable Synth", "seq:128:0"},
      {"Roland SC-88 Pro", "hw:4,0,0"},
  };
  NumberRepeatedNames(outputs);
  return outputs;
}

TEST(OutputNames, RepeatsAreNumberedInListOrder) {
  std::vector<NamedOutput> outputs{{"A", ""}, {"B", ""}, {"a", ""}, {"A", ""}};
  NumberRepeatedNames(outputs);
  std::vector<std::string> names;
  for (const NamedOutput& output : outputs) names.push_back(output.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "a #2", "A #3"}));
}

TEST(OutputNames, WholeNameThenUniquePartThenNumberedRepeat) {
  const std::vector<NamedOutput> outputs = Listed();
  const struct {
    const char* wanted;
    int index;
  } cases[] = {
      // By number: the list's order.
      {"0", 0},
      {"6", 6},
      {"7", -1},
      {"99999999999", -1},
      // The whole name wins over a longer one listed first that begins with it.
      {"virmidi0-1", 1},
      {"VirMIDI 0-1", 1},
      {"VIRMIDI 0-10", 0},
      // A part held by one name only, anywhere in it; case and blanks aside.
      {"0-10", 0},
      {"umx", 3},
      {"wavetable", 5},
      {"GSWave table", 5},
      {"sc-88", 6},
      // Repeats: the first keeps the name, the second is #2, by whole name or part.
      {"UM-ONE MIDI 1", 2},
      {"UM-ONE MIDI 1 #2", 4},
      {"um-one#2", 4},
      {"UM-ONE #1", 2},
      {"MIDI1#2", 4},
      {"UM-ONE#3", -1},
      // Nothing holds it.
      {"Yamaha", -1},
      {"", -1},
      {"  ", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(FindNamedOutput("midi:", c.wanted, outputs, "the hw: name"), c.index);
  }
}

TEST(OutputNames, PartThatSeveralNamesHoldEndsTheRun) {
  const std::vector<NamedOutput> outputs = Listed();
  const struct {
    const char* wanted;
    const char* report;
  } cases[] = {
      {"UM",
       "ERROR: midi:UM names 3 outputs: \"UM-ONE MIDI 1\" (hw:1,0,0), \"UMX 250 MIDI 1\" "
       "(hw:2,0,0), \"UM-ONE MIDI 1 #2\" (hw:3,0,0); give more of the name or the hw: name"},
      {"um-one",
       "ERROR: midi:um-one names 2 outputs: \"UM-ONE MIDI 1\" (hw:1,0,0), "
       "\"UM-ONE MIDI 1 #2\" (hw:3,0,0); give more of the name or the hw: name"},
      {"virmidi 0",
       "ERROR: midi:virmidi 0 names 2 outputs: \"VirMIDI 0-10\" (hw:0,10), "
       "\"VirMIDI 0-1\" (hw:0,1); give more of the name or the hw: name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    try {
      FindNamedOutput("midi:", c.wanted, outputs, "the hw: name");
      ADD_FAILURE() << "found one";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), kExitBadUsage);
      EXPECT_EQ(stop.report(), c.report);
    }
  }
}

}  // namespace
}  // namespace kelvane
