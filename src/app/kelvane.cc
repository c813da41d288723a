// The run: base address, banner, switches, ready check, item pass, final flush.
#include "app/kelvane.h"

#include <new>
#include <optional>

#include "app/usage.h"
#include "commands/interpreter.h"
#include "common/hex.h"
#include "common/run_state.h"
#include "common/stop.h"
#include "common/text.h"
#include "mpu/sender.h"

namespace kelvane {
namespace {

// Pause before the ready check (milliseconds).
constexpr uint32_t kStartPauseMs = 10;

bool IsSwitch(const std::string& upper_argument) {
  return (upper_argument[0] == '/' || upper_argument[0] == '-') && !IsAbsolutePath(upper_argument);
}

// All switches are read before the first item; only the second character counts.
void ApplySwitches(RunState& run, const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string upper = UpperCase(arguments[i]);
    if (upper.empty() || !IsSwitch(upper)) continue;
    const char letter = upper.size() > 1 ? upper[1] : '\0';
    if (letter == 'V') {
      run.verbose_mode = true;
    } else if (letter == 'Q') {
      run.quiet_mode = true;
    } else if (letter == 'P') {
      const size_t equals = upper.find('=');
      const std::string_view value = equals == std::string::npos
                                         ? std::string_view(upper)
                                         : std::string_view(upper).substr(equals + 1);
      std::optional<uint16_t> address = ParsePortAddress(value);
      if (!address) {
        throw RunStop(kExitBadUsage, "ERROR: Invalid port address: " + arguments[i]);
      }
      run.port_base = *address;
    } else {
      ShowUsage(run.console, arguments[0], kExitBadUsage);
    }
  }
}

void Run(RunState& run, std::optional<Output>& output, const std::vector<std::string>& arguments,
         const Environment& environment, const OutputOpener& open_output) {
  run.port_base = PortBaseFromEnvironment(environment);
  PrintBanner(run.console);
  if (arguments.size() <= 1) ShowUsage(run.console, arguments.empty() ? "" : arguments[0], kExitOk);
  ApplySwitches(run, arguments);

  const std::string output_value = environment.output.value_or("");
  const OutputKind kind = ClassifyOutput(output_value);
  if (!run.quiet_mode) {
    run.PrintLine(kind == OutputKind::kIoPorts ? "Using port 0x" + FormatHex(run.port_base) + "."
                                               : "Using output " + output_value + ".");
  }
  output = open_output(output_value, run.port_base);
  run.port = output->port.get();
  run.clock = output->clock.get();
  run.clock->DelayMs(kStartPauseMs);
  if (!PortIsReady(run)) throw RunStop(kExitInterfaceFailure, "ERROR: MPU-401 not ready!");
  if (!run.quiet_mode) run.PrintLine("MPU-401 ready.");

  run.pending_data.clear();
  for (size_t i = 1; i < arguments.size(); ++i) ProcessItem(run, arguments[i]);
  SendMessage(run, "", "");
  output->Finish();
  run.PrintLine();
}

// Reports a stop on standard error; the console may be what failed.
void Report(Console& console, const RunStop& stop) {
  if (stop.report().empty()) return;
  try {
    console.Err(stop.report() + "\n");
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

std::optional<uint16_t> ParsePortAddress(std::string_view text) {
  const size_t digits = CountHexDigits(text);
  if (digits == 0 || digits > 4) return std::nullopt;
  std::optional<uint16_t> value = ParseHexValue(text);
  if (!value || *value == 0 || *value == 0xFFFF) return std::nullopt;
  return value;
}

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
  RunState run(console);
  std::optional<Output> output;
  try {
    Run(run, output, arguments, environment, open_output);
    return kExitOk;
  } catch (const RunStop& stop) {
    FinishAfterStop(console, output);
    Report(console, stop);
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
