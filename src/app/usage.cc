// The banner and the usage screen.
#include "app/usage.h"

#include "app/version.h"
#include "common/path.h"
#include "common/stop.h"

namespace kelvane {

// Writes the program's fixed texts to the console and, for the usage screen, ends the run as well.
// ProgramName cuts a program path down to a bare name, and ShowUsage puts that name into its
// sample command lines, prints the whole screen and then throws RunStop. The console comes from
// the caller, and no state is kept here between calls. PrintBanner and PrintVersion return
// normally, while control leaves ShowUsage only by an exception, so nothing placed after a call to
// it runs.
void PrintBanner(Console& console) {
  // The three literals join into one string at compile time, so the banner goes out in a single
  // call. Its version text is a literal of its own and does not follow kVersion, which
  // PrintVersion prints.
  console.Out(
      "--- Kelvane --- \n"
      "-- by Brimwold -- \n"
      "-  version 20120902  -\n");
}

// The version is wrapped in std::string so that + can join it to the literal before it and the
// newline after it.
void PrintVersion(Console& console) { console.Out("kelvane " + std::string(kVersion) + "\n"); }

// Works on the text alone and never looks at the disk. With "/usr/bin/kelvane" the name starts
// after the last "/" and holds no dot, so "kelvane" comes back unchanged; "KELVANE.EXE" loses its
// last four characters and gives "KELVANE".
std::string ProgramName(std::string_view program_path) {
  // Copies the tail of the path into a string of its own, because the next step erases characters
  // and a string_view cannot be edited. If the name starts at the very end of the path, substr
  // gives an empty name rather than throwing.
  std::string name(program_path.substr(NameStart(program_path)));
  // The cut is made at the first dot and is four characters long, not up to the end: "my.tool.exe"
  // has its dot at 2, loses ".too" and becomes "myl.exe". With fewer than four characters left,
  // erase stops at the end, so "a.sh" becomes "a".
  if (size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot, 4);
  return name;
}

void ShowUsage(Console& console, std::string_view program_path, int status) {
  // Worked out once, since the screen shows the name three times: in the usage line, in the raw
  // data example and in the --explain example.
  const std::string name = ProgramName(program_path);
  // One string is built and printed by one call. Neighbouring literals merge before any + is
  // applied, so each + must have a std::string on one side: a + between two bare literals does not
  // compile. When adding a line, keep the indent of the column it continues, as the layout is
  // nothing but spaces in the text. The part range 0-F and the note range 0D-5B are also spelled
  // out in the warnings of ValuesNeeded, so a change to either has to be made in both places.
  console.Out(
      "\n"
      "Sends MIDI data through the MPU-401 port. Includes special commands\n"
      "for the Yamaha DB60XG / NEC XR385 wavetable synthesizer cards.\n"
      "\n"
      "-     Usage:\n" +
      name + " [/P=xxx] [/V] [/Q] [file] [command] [midi data] [...]\n" +
      "\n"
      "- Arguments:\n"
      "    /P=xxx : Set MPU port, where xxx is the port address in hex.\n"
      "             If /P is not set, uses environment variable MPU=xxx\n"
      "             or BLASTER=Pxxx. If these variables are not present,\n"
      "             port is assumed to be 330h.\n"
      "        /V : Verbose mode: show raw MIDI data.\n"
      "        /Q : Quiet mode: do not show every command being sent.\n"
      "      file : Script file containing commands, midi data, or other\n"
      "             file names. If extension is not given, .CFG is used.\n"
      "             A .syx holds MIDI bytes; a .mid is sent with its times,\n"
      "             its setup only (all before its first note) unless\n"
      "             --whole-mid (or KELVANE_WHOLE_MID=1).\n"
      "   command : DB60XG command, see sample configuration files for\n"
      "             a list of available commands.\n"
      " midi data : Raw midi data. If the argument is neither a file nor\n"
      "             a command, it is sent as midi data. Any non-hex\n"
      "             characters are ignored, but a letter other than A-F\n"
      "             (H after a digit aside) makes it no data: 0xF0 is\n"
      "             refused as an unknown command; write F0.\n"
      "             For example: \"" +
      name + " F0 7E 7F 09 01 F7\"\n" +
      "             will send a \"General Midi On\" SysEx message.\n"
      "    values : Hexadecimal, one byte 00-7F: XG_MASTERVOL=64 is 100\n"
      "             of 127 (7F), not half volume.\n"
      "         - : A script read from standard input.\n"
      "\n"
      "-    Output: /O=NAME (--output=NAME) or KELVANE_OUTPUT chooses where\n"
      "             the bytes go: unset or \"port\" drives the MPU-401 ports;\n"
      "             a path ending in .syx captures the bytes sent, one ending\n"
      "             in .mid a timed MIDI file; hw:1,0 (an ALSA raw MIDI\n"
      "             device), seq:20:0 (a sequencer port) or a device file gets\n"
      "             them live, - standard output. /L (--list) lists the\n"
      "             outputs there are; midi:1 or midi:NAME takes one by the\n"
      "             number or name the list shows (a part of the name will\n"
      "             do where only one name holds it). On Windows the ports\n"
      "             are not reachable. --wait=SECONDS (0-3600, seconds, not\n"
      "             milliseconds; or KELVANE_WAIT) waits that long for an\n"
      "             output that is not there yet or busy.\n"
      "\n"
      "-  Switches: --help (-h, /H, /?) shows this screen, --version the\n"
      "             version; --verbose, --quiet and --port=xxx are /V, /Q\n"
      "             and /P=xxx; a value may be the next argument instead\n"
      "             (--output out.syx, -O out.syx, --port 330).\n"
      "             --byte-pause=MS (0-1000, default 10, as 0.32) and\n"
      "             --message-pause=MS (0-10000, default 0) set the pauses\n"
      "             after each byte and after each message, as do the\n"
      "             variables KELVANE_BYTE_PAUSE and KELVANE_MESSAGE_PAUSE.\n"
      "             A fragile receiver: --byte-pause=15 --message-pause=40;\n"
      "             a USB interface taking a bulk dump: --byte-pause=0.\n"
      "             --chunk=N (0-65535, 0 none) and --chunk-pause=MS (0-1000;\n"
      "             KELVANE_CHUNK, KELVANE_CHUNK_PAUSE): within a message,\n"
      "             after every N bytes that pause in place of the byte pause.\n"
      "             --no-realtime (or KELVANE_REALTIME=0) paces at normal\n"
      "             priority where real-time priority would be granted.\n"
      "             /D=n (--device=n, or KELVANE_DEVICE) sets the device\n"
      "             number 0-F that XG and GS messages carry (default 0).\n"
      "             --checksums=check|fix|off (or KELVANE_CHECKSUMS): a GS or\n"
      "             XG bulk message given with a wrong checksum is kept back\n"
      "             with a warning (check, the default), mended (fix) or sent\n"
      "             as it stands (off).\n"
      "\n"
      "-  Commands: MODE, BANK_, XG_ (system), AD_ (A/D input), R_ (reverb),\n"
      "             C_ (chorus), V_ (variation), P_ (parts: P_VOLUME=part=vv,\n"
      "             part 0-F or * for all), D1_ and D2_ (drum setups:\n"
      "             D1_LEVEL=note=vv, note 0D-5B or * for all), GS_ (GS\n"
      "             system and effects), GS_P_ (GS parts, as P_); EQ_ (Multi\n"
      "             EQ) and I1_ (insertion effect) (MU series); XG_PARAM and\n"
      "             GS_PARAM=address=data send any parameter. (MU series):\n"
      "             a basic XG board ignores it; (1): one source only.\n"
      "             In a script, BYTE_PAUSE, MESSAGE_PAUSE, CHUNK and\n"
      "             CHUNK_PAUSE=hex set the pauses to the end of that script.\n"
      "\n"
      "- Listening: --identify (/I) asks who the synthesizer is;\n"
      "             XG_REQUEST=ahamal reads a parameter back, XG_DUMP=ahamal\n"
      "             a bulk dump, XG_DUMP=ALL every block in turn;\n"
      "             --receive=FILE (.syx, .mid, or .cfg: a script) saves all\n"
      "             that arrives until nothing has come for --timeout=MS\n"
      "             (default 1000); --monitor until a break (then status 0),\n"
      "             printing each message; --receive-all keeps active\n"
      "             sensing and clock too.\n"
      "             Captures cannot receive. midi: listens to the input of\n"
      "             its name; --input=midi:M to another (Windows only).\n"
      "\n"
      "-   Explain: /E=FILE (--explain=FILE) writes a script that sends\n"
      "             exactly FILE's bytes (a .syx or raw bytes, a .mid with\n"
      "             its times, - for standard input), and sends nothing:\n"
      "             " +
      name + " --explain dump.syx > dump.cfg\n" +
      "  Settings: --settings FILE... writes one script that sets what the\n"
      "             files (dumps, captures, .mid, scripts) set, parameter by\n"
      "             parameter, and sends nothing; --changes leaves out what\n"
      "             equals its default after XG System On (or GS reset).\n"
      "\n"
      "-    Status: 0 all sent; 3 ended after warnings (not all was sent);\n"
      "             1 interface or output failure; 2 usage; 202 scripts\n"
      "             nested too deeply; 255 break; other numbers: a file\n"
      "             error. The manual page tells more: man kelvane\n"
      "\n"
      "-  Examples: sample scripts in " +
      std::string(kExamplesFolder) + "\n");
  // The throw keeps the [[noreturn]] promise of the header; running off the end instead would be
  // undefined behaviour. Unlike a call to exit, it unwinds the stack, so destructors of the
  // callers' locals run once the exception is caught. The status is passed on as given, whatever
  // the reason for showing the screen.
  throw RunStop(status, "");
}

}  // namespace kelvane
