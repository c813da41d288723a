// Runs one fuzz input (items, script files and interface behaviour) through the interpreter
// on the simulated interface, and checks what must hold for every input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvane::fuzzing {

// A file the input puts into the run's directory before the items run.
struct FileSpec {
  enum class Kind { kRegular, kFifo, kDirectory, kSymlink };
  Kind kind = Kind::kRegular;
  std::string name;
  std::string contents;  // a regular file's bytes, or a link's target
};

// What an input asks for. The layout of the input bytes:
//   byte 0: flags (kQuiet ...); byte 1: the trigger count for the injected faults;
//   then sections separated by NUL bytes: the first holds the items, one per line ("\n");
//   every further section is a file: a first line "NAME" (a regular file whose contents are
//   the rest, with byte 0x01 standing for NUL), "|NAME" (a FIFO), "@NAME" (a directory) or
//   "NAME>TARGET" (a symbolic link). Names are one path component of [A-Za-z0-9._-].
//   A section "!lookups" or "!memory" injects a fault of the system (see Fault).
enum class Fault {
  kNone,
  kLookups,  // from the trigger-th item on, no directory can be read (EMFILE)
  kMemory,   // the trigger-th allocation of the run fails (std::bad_alloc)
};

struct FuzzCase {
  uint8_t flags = 0;
  uint8_t trigger = 0;
  std::vector<std::string> items;
  std::vector<FileSpec> files;
  Fault fault = Fault::kNone;
};

inline constexpr uint8_t kQuiet = 0x01;
inline constexpr uint8_t kVerbose = 0x02;
inline constexpr uint8_t kResetReplyMask = 0x0C;  // 0: acknowledge, 1: none, 2: bytes then
                                                  // acknowledge, 3: more bytes than the limit
inline constexpr uint8_t kBusyAtStart = 0x10;     // busy for trigger x 10 ms
inline constexpr uint8_t kFailConsole = 0x20;     // the trigger-th console write fails
inline constexpr uint8_t kBreakInPause = 0x40;    // a user break in the trigger-th pause
inline constexpr uint8_t kHighPortBase = 0x80;    // port base 0xFFFF: status wraps to 0

// The case an input spells; nothing for an input that names a path leading out of the run's
// directory (a "/" in a name), or a file name outside the allowed set.
std::optional<FuzzCase> Decode(std::span<const uint8_t> input);

struct CheckResult {
  std::string failures;  // every broken invariant, one per line; empty when all held
  int messages = 0;      // SendMessage calls seen (so a test can tell the checks ran)
  std::string ending;    // "completed", "out of memory", or the stop's status and report
};

// Runs the case in a private directory and checks it. With an injected fault the case runs
// twice, without the fault first: the bytes sent under the fault must be a prefix of those
// sent without it (a name that cannot be looked up never becomes raw data), and the run
// must end in the fault's own way.
CheckResult RunAndCheck(const FuzzCase& fuzz_case);

}  // namespace kelvane::fuzzing
