// The switches that choose the output or list the outputs: /O=NAME, -O=NAME, --output=NAME
// and /L, -L, --list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// What the output switches of a run asked for.
struct OutputChoice {
  std::optional<std::string> name;  // wins over KELVANE_OUTPUT; a later switch wins
  bool list = false;
};

// Applies `argument` to `choice` when it is one of the output switches and returns true;
// returns false for any other argument. The name is taken as written, case and all; "/O"
// without "=" ends the run with "ERROR: Missing output name: " + argument (exit status 2).
bool ApplyOutputSwitch(std::string_view argument, OutputChoice& choice);

// The output that a run uses: the switch's, else the environment's, else the I/O ports.
std::string ChosenOutput(const OutputChoice& choice, const std::optional<std::string>& variable);

}  // namespace kelvane
