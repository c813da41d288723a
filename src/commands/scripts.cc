// Running script files.
#include "commands/scripts.h"

#include <utility>

#include "commands/command.h"
#include "commands/interpreter.h"
#include "commands/midi_file.h"
#include "commands/pauses.h"
#include "common/path.h"
#include "common/stop.h"

namespace kelvane {
namespace {

// Counts one open script, and makes its folder the one names are looked up in, for as long
// as it is open.
class ScriptGuard {
 public:
  ScriptGuard(RunState& run, std::string folder, std::string path)
      : run_(run),
        outer_folder_(std::exchange(run.script_folder, std::move(folder))),
        outer_path_(std::exchange(run.script_path, std::move(path))) {
    ++run_.script_depth;
  }
  ~ScriptGuard() {
    --run_.script_depth;
    run_.script_folder = std::move(outer_folder_);
    run_.script_path = std::move(outer_path_);
  }
  ScriptGuard(const ScriptGuard&) = delete;
  ScriptGuard& operator=(const ScriptGuard&) = delete;

 private:
  RunState& run_;
  std::string outer_folder_;
  std::string outer_path_;
};

}  // namespace

std::optional<std::string> FindScript(const RunState& run, const std::string& name,
                                      LookupFailure on_failure) {
  return run.files.FindFirst({name + ".CFG", name}, on_failure);
}

std::optional<std::string> FindItemFile(const RunState& run, const std::string& name,
                                        LookupFailure on_failure) {
  if (std::optional<std::string> path = FindScript(run, name, on_failure)) return path;
  if (run.script_folder.empty() || name.empty() || IsRootedPath(name)) return std::nullopt;
  return FindScript(run, PathInFolder(run.script_folder, name), on_failure);
}

std::string FolderOf(const std::string& path) {
  std::string folder = FolderPart(path);
  // A folder keeps the separator the path has after it, so that names beside the script are
  // joined as the script was named (examples\SETUP.CFG, then examples\XG.CFG on Windows).
  if (!folder.empty() && folder.size() < path.size() && !IsPathSeparator(folder.back()) &&
      IsPathSeparator(path[folder.size()])) {
    folder += path[folder.size()];
  }
  return folder;
}

void RunScriptFile(RunState& run, const std::string& path) {
  if (run.script_depth >= kMaxScriptDepth) {
    throw RuntimeError(kNestingError, path, "script files nested too deeply");
  }
  AnnounceFile(run, path);

  ScriptGuard guard(run, FolderOf(path), path);
  const std::unique_ptr<LineSource> reader = run.files.OpenScript(path);
  // A MIDI file or a program named by mistake: one warning, not one for each of its "lines".
  // A MIDI file that can be read again from its start is sent as a .mid item.
  if (const std::optional<std::string> kind = reader->NotAScript()) {
    const bool regular = reader->regular();
    reader->Close();
    if (*kind == kMidiFileKind && regular) return SendMidiFile(run, path);
    run.Warn("Not a script: " + path + " (" + *kind + ")");
    return;
  }
  PauseScope pauses(run);
  std::string line;
  PiecedLine pieced;
  bool in_pieces = false;  // the line being read comes in pieces
  while (reader->Next(line)) {
    if (reader->continues() || in_pieces) {
      pieced.Take(run, line, !reader->continues());
      in_pieces = reader->continues();
    } else {
      ProcessItem(run, line);
    }
  }
  reader->Close();
  pauses.End();
}

void RunStandardInput(RunState& run) {
  RunScriptFile(run, std::string(kStandardInputPath));
  if (run.quiet_mode) run.Print(".");  // the item's own dot, as for a named script
}

}  // namespace kelvane
