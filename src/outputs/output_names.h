// Finding an output by the name the list shows: the one rule for midi:NAME on every system
// and for the client names of seq:.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// One output a name may pick, as the list shows it.
struct NamedOutput {
  std::string name;     // "UM-ONE MIDI 1"; a repeat of a name is numbered: "UM-ONE MIDI 1 #2"
  std::string address;  // how the error of an ambiguous name names it: "hw:1,0,0", "midi:2"
};

// Whether two names are one, case and blanks aside.
bool SameOutputName(std::string_view a, std::string_view b);

// Numbers every repeat of a name in list order: the first keeps its name, the second becomes
// "NAME #2", the third "NAME #3" (names compared ignoring case and blanks).
void NumberRepeatedNames(std::vector<NamedOutput>& outputs);

// The index in `outputs` of the one `wanted` names, or -1 for none. `wanted` is a number
// (the index itself), else a name compared ignoring case and blanks: a whole name wins; else
// a part of a name, anywhere in it, that only one name holds; "PART#N" takes the one name
// numbered N that holds PART ("UM-ONE#2": "UM-ONE MIDI 1 #2"; #1 is the unnumbered first). A part
// that several names hold ends the run (exit status 2) with
//   ERROR: FORM WANTED names 2 outputs: "NAME" (ADDRESS), ...; give more of the name or HINT
// `form` is what the user wrote before the name ("midi:"), `hint` the unambiguous form
// ("the hw: name").
int FindNamedOutput(std::string_view form, std::string_view wanted,
                    const std::vector<NamedOutput>& outputs, std::string_view hint);

// The error of FindNamedOutput for `candidates` (indexes in `outputs`), as seq: uses it for
// client names.
[[noreturn]] void ThrowAmbiguousName(std::string_view form, std::string_view wanted,
                                     const std::vector<NamedOutput>& outputs,
                                     const std::vector<size_t>& candidates, std::string_view hint);

}  // namespace kelvane
