// The pauses a script sets for itself: BYTE_PAUSE, MESSAGE_PAUSE, CHUNK and CHUNK_PAUSE,
// each in force from its line to the end of the script file it stands in (and in the files
// that file names); on the command line to the end of the run.
#pragma once

#include "commands/command.h"

namespace kelvane {

// The handlers of the pause rows of kCommands (commands/command_table.h). Each takes a hex
// value up to its row's limit, sends the raw data given before it (which keeps the pauses it
// was given under), and sets the pause; verbose mode shows the pauses when they change.
void SetBytePause(RunState& run, const Command& command, const CommandCall& call);
void SetMessagePause(RunState& run, const Command& command, const CommandCall& call);
void SetChunk(RunState& run, const Command& command, const CommandCall& call);
void SetChunkPause(RunState& run, const Command& command, const CommandCall& call);

// Keeps the pauses in force before a script file, and gives them back at its end (End);
// raw data the script left waiting goes first, under the script's pauses.
class PauseScope {
 public:
  explicit PauseScope(RunState& run) : run_(run), outer_(run.pauses) {}
  void End();

 private:
  RunState& run_;
  Pauses outer_;
};

}  // namespace kelvane
