// The run: base address, banner, switches, ready check, item pass, final flush.
#include "app/kelvane.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>

#include "app/switches.h"
#include "app/usage.h"
#include "commands/interpreter.h"
#include "commands/listening.h"
#include "commands/scripts.h"
#include "common/hex.h"
#include "common/midi_stream.h"
#include "common/run_state.h"
#include "common/stop.h"
#include "common/text.h"
#include "explain/answer_names.h"
#include "explain/explain.h"
#include "explain/settings.h"
#include "mpu/receiver.h"
#include "mpu/sender.h"
#include "outputs/output_spec.h"
#include "outputs/output_wait.h"
#include "system/realtime_priority.h"
#include "system/system_files.h"
#include "system/wait.h"

namespace kelvane {
namespace {

// The console of a run: its text goes to standard output until the output turns out to be
// that very file.
class RunConsole : public Console {
 public:
  explicit RunConsole(Console& console) : console_(console) {}
  void Out(std::string_view text) override {
    text_to_error_ ? console_.Err(text) : console_.Out(text);
  }
  void Err(std::string_view text) override { console_.Err(text); }
  void TextToStandardError() { text_to_error_ = true; }
  // The console's own streams, standard output still where it was.
  Console& streams() { return console_; }

 private:
  Console& console_;
  bool text_to_error_ = false;
};

// A pause or chunk variable, read when no switch set it: as the switch takes it, else the
// run stops with `error` ("ERROR: Invalid pause: "), the name and the value.
void ReadVariable(const std::optional<std::string>& value, std::string_view name,
                  std::string_view error,
                  const std::function<std::optional<uint32_t>(std::string_view)>& parse,
                  uint32_t& setting) {
  if (!value) return;
  std::optional<uint32_t> parsed = parse(*value);
  if (!parsed) {
    throw RunStop(kExitBadUsage, std::string(error) + std::string(name) + "=" + Printable(*value));
  }
  setting = *parsed;
}

// Decimal milliseconds (or bytes) up to `limit`.
std::function<std::optional<uint32_t>(std::string_view)> UpTo(uint32_t limit) {
  return [limit](std::string_view text) { return ParsePause(text, limit); };
}

// The pause and chunk variables that no switch overrides.
void ReadPauseVariables(RunState& run, const SwitchPass& pass, const Environment& environment) {
  constexpr std::string_view kInvalidPause = "ERROR: Invalid pause: ";
  Pauses& pauses = run.pauses;
  if (!pass.byte_pause_given) {
    ReadVariable(environment.byte_pause, "KELVANE_BYTE_PAUSE", kInvalidPause, ParseBytePause,
                 pauses.byte_us);
  }
  if (!pass.message_pause_given) {
    ReadVariable(environment.message_pause, "KELVANE_MESSAGE_PAUSE", kInvalidPause,
                 UpTo(kMessagePauseLimitMs), pauses.message_ms);
  }
  if (!pass.chunk_given) {
    ReadVariable(environment.chunk, "KELVANE_CHUNK",
                 "ERROR: Invalid chunk size: ", UpTo(kChunkLimitBytes), pauses.chunk_bytes);
  }
  if (!pass.chunk_pause_given) {
    ReadVariable(environment.chunk_pause, "KELVANE_CHUNK_PAUSE", kInvalidPause,
                 UpTo(kChunkPauseLimitMs), pauses.chunk_pause_ms);
  }
}

// An unknown switch: its error, with the switch it was likely meant to be, and the way to the
// usage screen, short enough to be seen whole on a terminal.
[[noreturn]] void UnknownSwitch(std::string_view unknown, std::string_view program_path) {
  std::string error = "ERROR: Unknown switch: " + Printable(unknown);
  if (std::optional<std::string> meant = SuggestSwitch(unknown)) {
    error.append(" (did you mean ").append(*meant).append("?)");
  }
  error.append("\nTry '").append(ProgramName(program_path)).append(" --help' for the switches.");
  throw RunStop(kExitBadUsage, error);
}

// The switches, then the pause variables that no switch overrides. An invalid value ends
// the run here, after the banner, as every other error does.
SwitchPass ReadSettings(RunState& run, const std::vector<std::string>& arguments,
                        const Environment& environment) {
  try {
    SwitchPass pass = ReadSwitches(run, arguments);
    if (pass.end != SwitchEnd::kNone) return pass;
    ReadPauseVariables(run, pass, environment);
    if (!pass.real_time_given && environment.real_time == "0") run.real_time_wanted = false;
    if (!pass.checksums_given && environment.checksums) {
      std::optional<ChecksumMode> mode = ParseChecksumMode(*environment.checksums);
      if (!mode) {
        throw RunStop(kExitBadUsage, "ERROR: Invalid checksum mode: KELVANE_CHECKSUMS=" +
                                         Printable(*environment.checksums) +
                                         " (check, fix or off)");
      }
      run.checksums = *mode;
    }
    if (environment.whole_mid == "1") run.whole_mid = true;
    if (!pass.device_given && environment.device) {
      std::optional<uint8_t> device = ParseDeviceNumber(*environment.device);
      if (!device) {
        throw RunStop(kExitBadUsage, "ERROR: Invalid device number: KELVANE_DEVICE=" +
                                         Printable(*environment.device));
      }
      run.device_number = *device;
    }
    if (!pass.output_wait_s && environment.wait) {
      pass.output_wait_s = ParseOutputWait(*environment.wait);
      if (!pass.output_wait_s) {
        throw RunStop(kExitBadUsage,
                      "ERROR: Invalid wait: KELVANE_WAIT=" + Printable(*environment.wait));
      }
    }
    return pass;
  } catch (const RunStop&) {
    PrintBanner(run.console);
    throw;
  }
}

// The settings; help, the version and an unknown switch end the run here.
SwitchPass ApplySwitches(RunState& run, const std::vector<std::string>& arguments,
                         const Environment& environment) {
  SwitchPass pass = ReadSettings(run, arguments, environment);
  if (pass.end == SwitchEnd::kVersion) {
    PrintVersion(run.console);
    throw RunStop(kExitOk, "");
  }
  if (pass.end != SwitchEnd::kNone) PrintBanner(run.console);
  if (pass.end == SwitchEnd::kHelp) ShowUsage(run.console, arguments[0], kExitOk);
  if (pass.end == SwitchEnd::kUnknown) UnknownSwitch(pass.unknown, arguments[0]);
  return pass;
}

// Writes the script that sends the file's bytes, and sends nothing.
void Explain(RunState& run, Console& script, const SwitchPass& pass) {
  if (!pass.items.empty()) {
    throw RunStop(kExitBadUsage, "ERROR: --explain sends nothing, so it takes no items: " +
                                     std::string(pass.items[0]));
  }
  ExplainFile(script, ExplainRequest{.name = *pass.explain,
                                     .device_number = run.device_number,
                                     .device_given = run.device_number != 0,
                                     .start_ms = kStartPauseMs});
}

// Writes the script of the settings the items make, and sends nothing.
void Settings(RunState& run, Console& script, const SwitchPass& pass) {
  if (pass.explain) {
    throw RunStop(kExitBadUsage, "ERROR: --settings and --explain cannot be used together");
  }
  if (pass.items.empty()) throw RunStop(kExitBadUsage, "ERROR: --settings needs files to read");
  WriteSettings(
      run, script,
      SettingsRequest{.items = std::vector<std::string>(pass.items.begin(), pass.items.end()),
                      .changes_only = pass.changes});
}

// Real pauses at real-time priority where the user may have it; a run with no pause after
// its bytes has nothing to pace so closely, and would hold a processor at that priority.
void ChoosePacingPriority(RunState& run) {
  const bool asked = run.real_time_wanted && run.pauses.byte_us > 0;
  const int priority = asked ? RequestRealTimePriority() : 0;
  if (run.quiet_mode || !run.verbose_mode) return;
  if (priority > 0) {
    run.PrintLine("Pacing: real-time priority " + std::to_string(priority) + ".");
  } else if (asked) {
    run.PrintLine("Pacing: normal priority (no real-time grant).");
  } else {
    run.PrintLine(run.real_time_wanted ? "Pacing: normal priority (no pause after each byte)."
                                       : "Pacing: normal priority (real-time turned off).");
  }
}

// The output the switch or else the variable names; an unknown one ends the run after the
// banner. When it is standard output's own file, the console's text goes to standard error
// from the banner on, so that nothing but MIDI reaches the output.
OutputSpec ChooseOutput(RunState& run, RunConsole& console, const std::string& name) {
  try {
    OutputSpec chosen = ParseOutputSpec(name);
    if (IsStandardOutput(chosen)) console.TextToStandardError();
    return chosen;
  } catch (const RunStop&) {
    PrintBanner(run.console);
    throw;
  }
}

// Listening needs an output with an input; the switches that listen are refused before
// anything is sent.
[[noreturn]] void CannotReceive(const RunState& run) {
  throw RunStop(kExitBadUsage, "ERROR: output " + Printable(run.output_name) + " cannot receive");
}

// --monitor: each message that arrives, printed as it comes, as listening names answers.
class MonitorLines : public MidiMessageSink {
 public:
  explicit MonitorLines(RunState& run) : run_(run) {}
  void ShortMessage(std::string_view bytes, uint64_t) override { Print(bytes); }
  void SysEx(std::string_view bytes, SysExPart part, uint64_t) override {
    if (part == SysExPart::kWhole) Print(bytes);
  }
  void Escape(std::string_view, uint64_t) override {}

 private:
  void Print(std::string_view bytes) {
    const std::span<const uint8_t> message(reinterpret_cast<const uint8_t*>(bytes.data()),
                                           bytes.size());
    run_.PrintLine("Received " + (run_.answer_names ? run_.answer_names->Name(run_, message)
                                                    : FormatHexBytes(message)));
  }
  RunState& run_;
};

// The receiver of a run whose output has an input; it and the clock's polls end with the
// run, whatever ends it.
class Listening {
 public:
  Listening(RunState& run, Output& output, bool keep_all, bool poll_in_pauses, bool monitor)
      : run_(run), monitor_lines_(run) {
    ByteSink* file = output.receive_file.get();
    if (monitor) monitor_.emplace(monitor_lines_, Receiver::kMessageLimit);
    MidiStreamParser* shown = monitor_ ? &*monitor_ : nullptr;
    receiver_.emplace(
        [file, shown](uint8_t byte) {
          if (file) file->Put(byte);
          if (shown) shown->Put(byte, 0);
        },
        keep_all);
    run.receiver = &*receiver_;
    run.answer_names = &answer_names_;
    // The interface holds one byte: it is read in the pauses too, as is every input while
    // a receive file is written, so that a long pause (MODE, DELAY) loses nothing. Otherwise
    // a device's input, which the system buffers, is read between bytes and while an answer
    // is waited for.
    if (poll_in_pauses) run.clock->SetIdlePoll([&run] { TakeInput(run); });
  }
  ~Listening() {
    run_.receiver = nullptr;
    run_.answer_names = nullptr;
    run_.clock->SetIdlePoll({});
  }
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  RunState& run_;
  MonitorLines monitor_lines_;
  std::optional<MidiStreamParser> monitor_;  // --monitor only
  std::optional<Receiver> receiver_;
  AnswerNames answer_names_;
};

// --monitor: what comes is taken in until a break, which is then the expected end of the run.
void MonitorUntilBreak(RunState& run) {
  try {
    ReceiveUntilBreak(run);
  } catch (const RunStop& stop) {
    if (stop.status() != kExitUserBreak) throw;
    AcceptUserBreak();
  }
}

void Run(RunState& run, RunConsole& console, std::optional<Output>& output,
         const std::vector<std::string>& arguments, const Environment& environment,
         const OutputOpener& open_output) {
  run.port_base = PortBaseFromEnvironment(environment);
  if (arguments.size() <= 1) {
    PrintBanner(run.console);
    ShowUsage(run.console, arguments.empty() ? "" : arguments[0], kExitOk);
  }
  const SwitchPass pass = ApplySwitches(run, arguments, environment);
  if (pass.list) {
    PrintBanner(run.console);
    return run.Print(ListOutputs(run.port_base));
  }
  if (pass.changes && !pass.settings) {
    PrintBanner(run.console);
    throw RunStop(kExitBadUsage, "ERROR: --changes needs --settings");
  }
  if (pass.settings) {
    // Standard output is the script's, as for --explain.
    console.TextToStandardError();
    PrintBanner(run.console);
    return Settings(run, console.streams(), pass);
  }
  if (pass.explain) {
    // Standard output is the script's; the console's text goes to standard error.
    console.TextToStandardError();
    PrintBanner(run.console);
    return Explain(run, console.streams(), pass);
  }

  // A switch wins over the variable; neither means the I/O ports.
  const std::string output_name = pass.output.value_or(environment.output.value_or(""));
  OutputSpec chosen = ChooseOutput(run, console, output_name);
  PrintBanner(run.console);
  if (pass.input) {
    if (chosen.kind != OutputKind::kMidiOut) {
      throw RunStop(kExitBadUsage, "ERROR: --input=midi:" + Printable(*pass.input) +
                                       " needs a midi: output, not " + Printable(output_name));
    }
    chosen.input = *pass.input;
  }
  if (!run.quiet_mode) {
    run.PrintLine(TraitsOf(chosen.kind).named_by_port
                      ? "Using port 0x" + FormatHex(run.port_base) + "."
                      : "Using output " + Printable(output_name) + ".");
    if (run.verbose_mode) {
      ShowPauses(run);
      run.PrintLine("Device number: " + FormatHex(run.device_number).substr(1) +
                    " (XG and GS messages carry " + FormatHex(0x10 + run.device_number) + ").");
    }
  }
  run.output_name = TraitsOf(chosen.kind).named_by_port ? "MPU-401 at 0x" + FormatHex(run.port_base)
                                                        : output_name;
  // A request given on the command line is refused like the switches that listen; one met in
  // a script later only warns.
  const bool listens =
      pass.identify || pass.receive_file || pass.monitor ||
      std::ranges::any_of(pass.items, [](std::string_view item) { return NeedsAnswer(item); });
  if (listens && KnownNotToReceive(chosen)) CannotReceive(run);
  // A usage error, told before the output is opened.
  if (pass.receive_file) CheckReceiveFileName(*pass.receive_file);
  // A module still being enumerated, a device held for a moment: looked for until it opens.
  output = OpenWhenThere(
      chosen, Printable(output_name), pass.output_wait_s.value_or(0),
      [&] { return open_output(chosen, run.port_base); },
      [&run](const std::string& line) {
        if (!run.quiet_mode) run.PrintLine(line);
      });
  run.port = output->port.get();
  run.clock = output->clock.get();
  // After the open, so after the privilege of an install is given up.
  if (output->real_pauses) ChoosePacingPriority(run);
  run.output_can_receive = output->CanReceive();
  if (listens && !run.output_can_receive) CannotReceive(run);
  if (pass.receive_file) {
    output->receive_file = OpenReceiveFile(*pass.receive_file, *run.clock);
    if (IsScriptReceiveFile(*pass.receive_file)) {
      output->receive_file = std::make_unique<ReceivedScript>(
          std::move(output->receive_file), *pass.receive_file, run.device_number);
    }
  }
  std::optional<Listening> listening;
  if (run.output_can_receive) {
    listening.emplace(
        run, *output, pass.receive_all,
        TraitsOf(chosen.kind).input_polled_in_pauses || pass.receive_file || pass.monitor,
        pass.monitor);
  }
  run.clock->DelayMs(kStartPauseMs);
  if (!PortIsReady(run)) throw OutputFailure("ERROR: MPU-401 not ready!");
  if (!run.quiet_mode) run.PrintLine("MPU-401 ready.");

  run.pending_data.clear();
  if (pass.identify) Identify(run);
  for (std::string_view item : pass.items) {
    item == "-" ? RunStandardInput(run) : ProcessItem(run, item);
  }
  SendMessage(run, "", "");
  if (pass.monitor) {
    MonitorUntilBreak(run);
  } else if (output->receive_file) {
    ReceiveUntilQuiet(run);
  }
  output->Finish();
  if (run.verbose_mode && !run.quiet_mode) {
    for (const ByteSink* file : {output->sink.get(), output->receive_file.get()}) {
      if (file && !file->InPlaceNote().empty()) run.PrintLine(file->InPlaceNote());
    }
    if (output->sink && !output->sink->WaitNote().empty()) {
      run.PrintLine(output->sink->WaitNote());
    }
  }
  run.PrintLine();
}

// Reports a stop on standard error; the console may be what failed. Its lines are the
// report's own; a control character in them is shown, never passed to the terminal.
void Report(Console& console, const RunStop& stop) {
  if (stop.report().empty()) return;
  std::string shown;
  for (std::string_view rest = stop.report(); !rest.empty();) {
    const size_t end = rest.find('\n');
    shown.append(Printable(rest.substr(0, end))).append("\n");
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  try {
    console.Err(shown);
  } catch (const RunStop&) {
  }
}

// What was sent before a stop stays in a capture, and the file stays well formed.
void FinishAfterStop(Console& console, std::optional<Output>& output) {
  if (!output) return;
  try {
    output->Finish();
  } catch (const RunStop& finish_failure) {
    Report(console, finish_failure);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

uint16_t PortBaseFromEnvironment(const Environment& environment) {
  if (environment.mpu) {
    if (std::optional<uint16_t> address = ParsePortAddress(UpperCase(*environment.mpu))) {
      return *address;
    }
  }
  if (environment.blaster) {
    const std::string fields = UpperCase(*environment.blaster);
    size_t start = fields.find_first_not_of(" \t");
    while (start != std::string::npos) {
      const size_t end = fields.find_first_of(" \t", start);
      const std::string_view field = std::string_view(fields).substr(start, end - start);
      if (field[0] == 'P') {
        if (std::optional<uint16_t> address = ParsePortAddress(field.substr(1))) return *address;
        break;
      }
      start = fields.find_first_not_of(" \t", end);
    }
  }
  return 0x330;
}

int RunKelvane(const std::vector<std::string>& arguments, const Environment& environment,
               Console& console, const OutputOpener& open_output) {
  RunConsole run_console(console);
  RunState run(run_console, SystemFiles());
  run.switch_in_script = SwitchInScript;
  std::optional<Output> output;
  try {
    Run(run, run_console, output, arguments, environment, open_output);
    return run.refusals > 0 ? kExitAfterWarnings : kExitOk;
  } catch (const RunStop& stop) {
    FinishAfterStop(console, output);
    Report(console, stop);
    if (stop.output_failed()) {
      const std::string name = ProgramName(arguments.empty() ? "kelvane" : arguments[0]);
      Report(console, RunStop(stop.status(), "Choose an output with /O=NAME: " + name +
                                                 " --list shows them, /O=setup.syx captures "
                                                 "to a file."));
    }
    return stop.status();
  } catch (const std::bad_alloc&) {
    // What the run held is given back by now; finishing a capture needs little.
    FinishAfterStop(console, output);
    return ReportOutOfMemory(console);
  }
}

int ReportOutOfMemory(Console& console) {
  try {
    console.Err("ERROR: out of memory\n");
  } catch (const RunStop&) {
  }
  return kExitInterfaceFailure;
}

}  // namespace kelvane
