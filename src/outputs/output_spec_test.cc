// Tests for telling outputs apart by their names alone.
#include "outputs/output_spec.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/stop.h"
#include "outputs/alsa.h"

namespace kelvane {
namespace {

// Pins down how ParseOutputSpec turns an output's text into a kind and a name: one table of values
// that parse, and one list of values that must stop the run. Both loops trace the current value,
// so a failure shows which one it was, and go on to the next.
TEST(ParseOutputSpec, KindAndNameFromTheNameAlone) {
  const struct {
    std::string value;
    OutputSpec expected;
  } kCases[] = {
      {"", {OutputKind::kIoPorts, ""}},
      {"Port", {OutputKind::kIoPorts, ""}},
      {"-", {OutputKind::kStandardOutput, "/dev/stdout"}},
      {"setup.SYX", {OutputKind::kSyxCapture, "setup.SYX"}},
      {"setup.mid", {OutputKind::kMidiFile, "setup.mid"}},
      {"/no/such/folder/SETUP.MIDI", {OutputKind::kMidiFile, "/no/such/folder/SETUP.MIDI"}},
      {"/dev/snd/midiC1D0", {OutputKind::kDevicePath, "/dev/snd/midiC1D0"}},
      {"./midi", {OutputKind::kDevicePath, "./midi"}},
      // Looked at only once privilege is gone: a path that names nothing is still a path.
      {"/root/secret/pipe", {OutputKind::kDevicePath, "/root/secret/pipe"}},
      {"/dev", {OutputKind::kDevicePath, "/dev"}},
      {"hw:1,0", {OutputKind::kAlsaRawMidi, "hw:1,0"}},
      {"hw:1,0,0", {OutputKind::kAlsaRawMidi, "hw:1,0,0"}},
      {"hw:1", {OutputKind::kAlsaRawMidi, "hw:1"}},
      {"hw:CARD=UM1,DEV=0", {OutputKind::kAlsaRawMidi, "hw:CARD=UM1,DEV=0"}},
      {"seq:128:0", {OutputKind::kAlsaSequencer, "128:0"}},
      {"seq:20", {OutputKind::kAlsaSequencer, "20"}},
      {"seq:FLUID Synth:0", {OutputKind::kAlsaSequencer, "FLUID Synth:0"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    // Only the hw: and seq: rows depend on the build. Without ALSA, "seq:20" must stop the run
    // with a report that repeats the whole value, although its parsed name would be just "20".
    const bool alsa = c.expected.kind == OutputKind::kAlsaRawMidi ||
                      c.expected.kind == OutputKind::kAlsaSequencer;
    if (alsa && !AlsaOutputsBuiltIn()) {
      try {
        ParseOutputSpec(c.value);
        ADD_FAILURE() << "parsed without ALSA";
      } catch (const RunStop& stop) {
        EXPECT_EQ(stop.status(), kExitBadUsage);
        EXPECT_EQ(stop.report(), "ERROR: ALSA outputs are not built in: " + c.value);
      }
      continue;
    }
    EXPECT_EQ(ParseOutputSpec(c.value), c.expected);
  }
}

// Near misses of accepted forms: "setup.mid.txt" has the extension in the wrong place, and "hw:"
// has nothing after its prefix. "HW:1,0" shows that prefixes are case-sensitive, whereas
// "setup.SYX" and "Port" parse in the other test. Nothing here asks whether ALSA is built in, so
// the same report is due either way.
TEST(ParseOutputSpec, AnythingElseIsUnknownWithTheFormsNamed) {
  const std::vector<std::string> kValues = {
      "midi", "setup.mid.txt", "hw:", "seq:", "HW:1,0", "SEQ:20:0", "ports", "out.txt"};
  for (const std::string& value : kValues) {
    SCOPED_TRACE(value);
    try {
      ParseOutputSpec(value);
      ADD_FAILURE() << "parsed";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status(), kExitBadUsage);
      EXPECT_EQ(stop.report(),
                "ERROR: Unknown output: " + value +
                    "\nOutputs are port, FILE.syx, FILE.mid, hw:CARD,DEV, seq:CLIENT:PORT, a "
                    "device path or - (standard output).");
    }
  }
}

}  // namespace
}  // namespace kelvane
