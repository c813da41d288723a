// The one run state, shared by every part of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/console.h"
#include "common/file_seam.h"
#include "common/port.h"
#include "common/run_seams.h"
#include "common/text.h"

namespace kelvane {

// The pause after every byte unless the run is told otherwise (milliseconds).
inline constexpr uint32_t kBytePauseMs = 10;
// The largest pauses the switches, variables and script commands take (milliseconds), and
// the longest chunk (bytes).
inline constexpr uint32_t kBytePauseLimitMs = 1000;
inline constexpr uint32_t kMessagePauseLimitMs = 10000;
inline constexpr uint32_t kChunkLimitBytes = 0xFFFF;
inline constexpr uint32_t kChunkPauseLimitMs = 1000;

// The pauses in force: set by the switches for the run, and by a script's pause commands to
// the end of that script.
struct Pauses {
  uint32_t byte_us = kBytePauseMs * 1000;  // after every byte (microseconds)
  uint32_t message_ms = 0;                 // after every message, once its last byte's is over
  // Within a message, after every `chunk_bytes` bytes (0: none), `chunk_pause_ms` in place
  // of the byte pause, for interfaces that take so many bytes at a time.
  uint32_t chunk_bytes = 0;
  uint32_t chunk_pause_ms = 0;
  bool operator==(const Pauses&) const = default;
};

// What becomes of a message given to the run (raw data, a file's messages) whose checksum is
// wrong (common/checksum.h); the commands' own messages are never checked.
enum class ChecksumMode : uint8_t {
  kCheck,  // not sent, with a warning
  kFix,    // sent with its checksum mended
  kOff,    // sent as it stands, unchecked
};

struct RunState {
  // `run_files`: the files items name, through the run's file seam (system/system_files.h).
  RunState(Console& run_console, FileAccess& run_files) : console(run_console), files(run_files) {}

  uint16_t port_base = 0x330;  // data register; status and command register at + 1
  bool verbose_mode = false;
  bool quiet_mode = false;
  std::string pending_data;   // raw MIDI data waiting for the next message
  int script_depth = 0;       // script files open right now
  std::string script_folder;  // folder of the script being read; empty outside scripts
  std::string script_path;    // the script being read, as announced; empty outside scripts
  // For a script line that is exactly a switch of the command line: what the warning adds
  // after "switches hold only on the command line" (the script command that does the same,
  // or nothing); for any other line, nullopt. Set by the program; null: no such check.
  std::optional<std::string> (*switch_in_script)(std::string_view line) = nullptr;
  int refusals = 0;           // warnings about something given that was not sent
  uint8_t device_number = 0;  // 0-F: the n of XG's 1n byte and of the GS device ID 10+n
  ChecksumMode checksums = ChecksumMode::kCheck;

  Pauses pauses;
  bool whole_mid = false;        // a .mid item sends all its events, not only its setup
  bool real_time_wanted = true;  // real-time priority for real pauses, where it is granted

  Console& console;
  FileAccess& files;                    // the files items name
  Port* port = nullptr;                 // set once the output is open
  Clock* clock = nullptr;               // likewise
  MessageObserver* observer = nullptr;  // none outside checks that watch the run

  // Listening: the output's name as given, whether it has an input, and what takes the
  // input in (the receiver; null while the run does not listen).
  std::string output_name;
  bool output_can_receive = false;
  RunInput* receiver = nullptr;
  AnswerNamer* answer_names = nullptr;  // names what arrives; null: shown as hex
  uint32_t answer_timeout_ms = 1000;    // how long an answer is waited for (milliseconds)

  // Console output, flushed at once.
  void Print(std::string_view text) { console.Out(text); }
  void PrintLine(std::string_view text = {}) { console.Out(std::string(text) + "\n"); }
  // Warnings go to standard error in every mode and end their line; there is no line break
  // before them, so on a terminal a quiet run's warning continues its line of dots.
  // Warn is for something given that was not sent: the run then ends with status 3.
  void Warn(std::string_view text) {
    ++refusals;
    WarnAboutInterface(text);
  }
  // A warning that keeps nothing from being sent (the interface's own behaviour). A warning
  // is one line, whatever user text it quotes.
  void WarnAboutInterface(std::string_view text) {
    console.Err("WARNING: " + Printable(text) + "\n");
  }
};

}  // namespace kelvane
