// The command-line switches: one table of every switch, by its letter after "/" or "-" and
// by its long name after "--".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_state.h"

namespace kelvane {

// How the switch pass ends the run before anything is opened, if it does.
enum class SwitchEnd { kNone, kHelp, kVersion, kUnknown };

// What a switch's handler works on.
struct SwitchPass {
  RunState& run;
  std::string_view argument = {};  // the switch as given
  // As given: after the first "=", else the next argument (--output NAME, -O NAME), else for
  // a short switch after its letter (/P330); empty when there is none.
  std::string_view value = {};
  bool value_given = false;  // after "=" or as the next argument
  bool value_apart = false;  // as the next argument
  bool byte_pause_given = false;
  bool message_pause_given = false;
  bool real_time_given = false;
  bool device_given = false;
  std::optional<uint32_t> output_wait_s = {};  // --wait: wins over KELVANE_WAIT (seconds)
  bool checksums_given = false;
  bool chunk_given = false;
  bool chunk_pause_given = false;
  SwitchEnd end = SwitchEnd::kNone;
  std::string unknown = {};                      // the unknown switch, as given
  std::optional<std::string> output = {};        // as written; wins over KELVANE_OUTPUT
  bool list = false;                             // list the outputs instead of sending
  bool identify = false;                         // ask the synthesizer who it is, first
  std::optional<std::string> receive_file = {};  // where what the run hears is written
  bool receive_all = false;                      // ... active sensing and clock included
  std::optional<std::string> explain = {};       // the file to read back as a script; "-": stdin
  bool settings = false;  // the items are read as settings, and a script written of them
  bool changes = false;   // ... only what differs from the defaults
  bool monitor = false;   // receive until a break, printing each message
  std::optional<std::string> input = {};  // the MIDI input beside midi: (after "midi:")
  // The arguments that are items, in order: neither switches nor the values they took.
  std::vector<std::string_view> items = {};
  // What reads standard input in this run (a "-" item, or a switch's "-" value): it can be
  // read only once. Empty: nothing.
  std::string standard_input_reader = {};

  // The switch and its value as the user wrote them, for a message about them.
  std::string AsGiven() const;
};

struct Switch {
  char letter;                 // upper case, after "/" or "-"; '\0': long form only
  std::string_view long_name;  // after "--", lower case, without "=VALUE"; empty: none
  // Written NAME=VALUE, or in the long and the "-" letter form also as NAME VALUE, the value
  // being the next argument (--port 330, -O out.syx); "/" forms take "=" or the attached value.
  bool takes_value;
  void (*apply)(SwitchPass& pass);
};

void ApplyHelp(SwitchPass& pass);
void ApplyVersion(SwitchPass& pass);
void ApplyVerbose(SwitchPass& pass);
void ApplyQuiet(SwitchPass& pass);
void ApplyPort(SwitchPass& pass);
void ApplyBytePause(SwitchPass& pass);
void ApplyMessagePause(SwitchPass& pass);
void ApplyOutput(SwitchPass& pass);
void ApplyList(SwitchPass& pass);
void ApplyExplain(SwitchPass& pass);
void ApplyNoRealTime(SwitchPass& pass);
void ApplyDevice(SwitchPass& pass);
void ApplyIdentify(SwitchPass& pass);
void ApplyReceive(SwitchPass& pass);
void ApplyReceiveAll(SwitchPass& pass);
void ApplyTimeout(SwitchPass& pass);
void ApplyWait(SwitchPass& pass);
void ApplyChecksums(SwitchPass& pass);
void ApplySettings(SwitchPass& pass);
void ApplyChanges(SwitchPass& pass);
void ApplyMonitor(SwitchPass& pass);
void ApplyChunk(SwitchPass& pass);
void ApplyChunkPause(SwitchPass& pass);
void ApplyWholeMid(SwitchPass& pass);
void ApplyInput(SwitchPass& pass);

// Every switch. A letter counts alone (/VERBOSE is /V); a long name counts whole, in any case.
// A row's function sets what the switch sets; one that ends the run sets `pass.end`, and an
// invalid value throws its ERROR line with status 2.
inline constexpr std::array kSwitches{
    Switch{.letter = 'H', .long_name = "help", .takes_value = false, .apply = ApplyHelp},
    Switch{.letter = '?', .long_name = "", .takes_value = false, .apply = ApplyHelp},
    Switch{.letter = '\0', .long_name = "version", .takes_value = false, .apply = ApplyVersion},
    Switch{.letter = 'V', .long_name = "verbose", .takes_value = false, .apply = ApplyVerbose},
    Switch{.letter = 'Q', .long_name = "quiet", .takes_value = false, .apply = ApplyQuiet},
    Switch{.letter = 'P', .long_name = "port", .takes_value = true, .apply = ApplyPort},
    Switch{.letter = 'O', .long_name = "output", .takes_value = true, .apply = ApplyOutput},
    Switch{.letter = 'L', .long_name = "list", .takes_value = false, .apply = ApplyList},
    Switch{.letter = 'E', .long_name = "explain", .takes_value = true, .apply = ApplyExplain},
    Switch{.letter = 'D', .long_name = "device", .takes_value = true, .apply = ApplyDevice},
    Switch{.letter = '\0', .long_name = "byte-pause", .takes_value = true, .apply = ApplyBytePause},
    Switch{.letter = '\0',
           .long_name = "message-pause",
           .takes_value = true,
           .apply = ApplyMessagePause},
    Switch{.letter = '\0', .long_name = "chunk", .takes_value = true, .apply = ApplyChunk},
    Switch{
        .letter = '\0', .long_name = "chunk-pause", .takes_value = true, .apply = ApplyChunkPause},
    Switch{
        .letter = '\0', .long_name = "no-realtime", .takes_value = false, .apply = ApplyNoRealTime},
    Switch{.letter = 'I', .long_name = "identify", .takes_value = false, .apply = ApplyIdentify},
    Switch{.letter = '\0', .long_name = "receive", .takes_value = true, .apply = ApplyReceive},
    Switch{
        .letter = '\0', .long_name = "receive-all", .takes_value = false, .apply = ApplyReceiveAll},
    Switch{.letter = '\0', .long_name = "timeout", .takes_value = true, .apply = ApplyTimeout},
    Switch{.letter = '\0', .long_name = "wait", .takes_value = true, .apply = ApplyWait},
    Switch{.letter = '\0', .long_name = "checksums", .takes_value = true, .apply = ApplyChecksums},
    Switch{.letter = '\0', .long_name = "settings", .takes_value = false, .apply = ApplySettings},
    Switch{.letter = '\0', .long_name = "changes", .takes_value = false, .apply = ApplyChanges},
    Switch{.letter = '\0', .long_name = "monitor", .takes_value = false, .apply = ApplyMonitor},
    Switch{.letter = '\0', .long_name = "whole-mid", .takes_value = false, .apply = ApplyWholeMid},
    Switch{.letter = '\0', .long_name = "input", .takes_value = true, .apply = ApplyInput},
};

// Gives standard input to `reader` (as the user wrote it: "-", "--explain -"). A second
// claim in the same run ends it with "ERROR: Standard input can be read only once: " and both
// readers (status 2), before anything is opened.
void ClaimStandardInput(SwitchPass& pass, std::string_view reader);

// True for an argument that is a switch: it begins with "/" or "-" and the part before its
// first "=" is no absolute path (/O=/dev/midi1 is a switch, /home/me/SETUP an item). A "-"
// alone is the item that reads standard input.
bool IsSwitch(std::string_view argument);

// Reads the switches in order and applies them to `run`, up to the first one that ends the
// run, and returns how the run ends then, with the items among the arguments. An invalid value ends
// the run with its ERROR line (status 2), thrown.
SwitchPass ReadSwitches(RunState& run, const std::vector<std::string>& arguments);

// For a script line (its blanks at both ends removed) that is exactly a switch of the
// command line in a form it takes there ("/V", "-q", "/D=3", "/P330", "/O=other.syx",
// "--byte-pause=0", "--chunk 40"): what the warning about it adds, the script command that
// does the same where there is one ("; in a script BYTE_PAUSE= sets it, in hex"), else
// nothing. Any other line (an old-style comment such as "/ reverb" or "-- part 1 --"):
// nullopt.
std::optional<std::string> SwitchInScript(std::string_view line);

// The long switch that an unknown `argument` was likely meant to be ("--verbose" for
// "--verbsoe"), by the rule of every "did you mean"; nothing for a letter form.
std::optional<std::string> SuggestSwitch(std::string_view argument);

// The port address in `text` (upper case): one to four hex digits, with "0X" in front or
// "H" after allowed, making neither 0 nor FFFF.
std::optional<uint16_t> ParsePortAddress(std::string_view text);

// A device number: one hex digit, 0 to F, in either case.
std::optional<uint8_t> ParseDeviceNumber(std::string_view text);

// How long to wait for an output (--wait, KELVANE_WAIT): decimal seconds, 0 to 3600.
std::optional<uint32_t> ParseOutputWait(std::string_view text);
// What becomes of a wrong checksum: "check", "fix" or "off", in any case.
std::optional<ChecksumMode> ParseChecksumMode(std::string_view text);

// A pause in milliseconds: decimal digits only, at most `limit_ms`. (Also a chunk's bytes.)
std::optional<uint32_t> ParsePause(std::string_view text, uint32_t limit_ms);

// The byte pause in microseconds: decimal milliseconds with at most three decimals after a
// ".", at most kBytePauseLimitMs ("0.32" is 320).
std::optional<uint32_t> ParseBytePause(std::string_view text);

}  // namespace kelvane
