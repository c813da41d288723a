// Script files: items one per line, naming further scripts as they like.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/run_state.h"

namespace kelvane {

// Scripts nest this deep; the next level ends the run with run-time error 202.
inline constexpr int kMaxScriptDepth = 16;
inline constexpr int kNestingError = 202;

// The file that the item name `name` starts: `name` + ".CFG" when that file exists, else
// `name` itself, each found as the file system holds it (through the run's file seam).
std::optional<std::string> FindScript(const RunState& run, const std::string& name,
                                      LookupFailure on_failure = LookupFailure::kEndsTheRun);

// The file an item names: FindScript in the current directory, then, for a relative name
// inside a script, FindScript in the folder of that script, shown with the folder in front.
std::optional<std::string> FindItemFile(const RunState& run, const std::string& name,
                                        LookupFailure on_failure = LookupFailure::kEndsTheRun);

// The folder part of `path` with the separator that follows it ("examples\\" for
// "examples\\SETUP.CFG" on Windows, "sub/" for "sub/A.CFG"; "" for a name without one, "/" for
// a file at the root).
std::string FolderOf(const std::string& path);

// Reads the file at `path` and hands every line to the interpreter. A file that is no
// script (NotAScript) is refused with one warning and nothing of it sent.
void RunScriptFile(RunState& run, const std::string& path);

// Standard input, as the item "-" on the command line reads it: a script, opened anew.
inline constexpr std::string_view kStandardInputPath = "/dev/stdin";
void RunStandardInput(RunState& run);

}  // namespace kelvane
