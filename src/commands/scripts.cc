// Running script files.
#include "commands/scripts.h"

#include "commands/command.h"
#include "commands/interpreter.h"
#include "common/stop.h"
#include "common/text.h"
#include "platform/files.h"

namespace kelvane {
namespace {

// Counts one open script for as long as it is open.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

std::optional<std::string> FindScript(const std::string& name) {
  if (std::optional<std::string> path = FindFile(name + ".CFG")) return path;
  return FindFile(name);
}

void RunScriptFile(RunState& run, const std::string& path) {
  if (run.script_depth >= kMaxScriptDepth) {
    throw RuntimeError(kNestingError, path, "script files nested too deeply");
  }
  if (run.quiet_mode) run.PrintLine();  // ends the line of progress dots
  run.Print("Reading file " + path + ".");
  if (!run.quiet_mode) run.PrintLine();

  DepthGuard depth(run.script_depth);
  LineReader reader(path);
  std::string line;
  while (reader.Next(line)) ProcessItem(run, line);
  reader.Close();
}

bool RunScriptItem(RunState& run, const std::string& name) {
  if (std::optional<std::string> path = FindScript(name)) {
    RunScriptFile(run, *path);
    return true;
  }
  // A name meant as a script is not raw data: its letters would reach the synthesizer. That
  // includes an old-style comment line such as "/ A/D input", which reads as a path.
  if (name.ends_with(".CFG") || IsAbsolutePath(name)) {
    run.Warn("File not found: " + name);
    return true;
  }
  return false;
}

}  // namespace kelvane
