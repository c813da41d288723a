// The output switches.
#include "app/output_switches.h"

#include "common/stop.h"
#include "common/text.h"

namespace kelvane {
namespace {

void SetName(std::string_view argument, OutputChoice& choice) {
  const size_t equals = argument.find('=');
  if (equals == std::string_view::npos) {
    throw RunStop(kExitBadUsage, "ERROR: Missing output name: " + std::string(argument));
  }
  // Only the first "=" splits, so "--output=a=b" names "a=b". "/O=" stores an empty name, which is
  // still a choice and so wins over the variable.
  choice.name = std::string(argument.substr(equals + 1));
}

}  // namespace

bool ApplyOutputSwitch(std::string_view argument, OutputChoice& choice) {
  // Only the part before "=" is put in upper case, so the name keeps its own. Without "=", find
  // gives npos and the whole argument is compared.
  const std::string upper = UpperCase(argument.substr(0, argument.find('=')));
  if (upper == "--OUTPUT") {
    SetName(argument, choice);
    return true;
  }
  if (upper == "--LIST") {
    choice.list = true;
    return true;
  }
  // Short switches: only the second character counts, as for the others.
  if (upper.size() < 2 || (upper[0] != '/' && upper[0] != '-') || upper[1] == '-') return false;
  if (upper[1] == 'O') {
    SetName(argument, choice);
    return true;
  }
  if (upper[1] == 'L') {
    choice.list = true;
    return true;
  }
  return false;
}

std::string ChosenOutput(const OutputChoice& choice, const std::optional<std::string>& variable) {
  return choice.name.value_or(variable.value_or(""));
}

}  // namespace kelvane
