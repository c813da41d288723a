// The item interpreter: normalise, split at "=", dispatch.
#include "commands/interpreter.h"

#include <string>

#include "commands/command.h"
#include "common/text.h"

namespace kelvane {
namespace {

std::string Normalise(std::string_view item) {
  std::string text = UpperCase(item);
  if (size_t comment = text.find("//"); comment != std::string::npos) text.erase(comment);
  std::erase(text, ' ');  // tabs and other control characters stay
  return text;
}

// Ignored: empty lines, switches on the command line, "/" and "-" comment lines in scripts.
// As for the switches, the part before the first "=" tells a switch from an absolute path.
bool IsIgnored(const std::string& text) {
  if (text.empty()) return true;
  if (text[0] == '-') return true;
  return text[0] == '/' && !IsAbsolutePath(std::string_view(text).substr(0, text.find('=')));
}

CommandCall Split(std::string text) {
  CommandCall call;
  if (size_t equals = text.find('='); equals != std::string::npos) {
    call.value1 = text.substr(equals + 1);
    text.erase(equals);
    if (size_t second = call.value1.find('='); second != std::string::npos) {
      call.value2 = call.value1.substr(second + 1);
      call.value1.erase(second);
    }
  }
  call.name = std::move(text);
  call.value1 = ZeroFill(std::move(call.value1));
  call.value2 = ZeroFill(std::move(call.value2));
  return call;
}

}  // namespace

void ProcessItem(RunState& run, std::string_view item) {
  std::string text = Normalise(item);
  if (IsIgnored(text)) return;
  const CommandCall call = Split(std::move(text));
  if (!RunCommand(run, call) && !RunScriptItem(run, call.name)) {
    run.pending_data += call.name;  // raw data leaves with the next message
  }
  if (run.quiet_mode) run.Print(".");
}

}  // namespace kelvane
