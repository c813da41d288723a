// Text helpers of the command language.
#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// Upper-cases "a" to "z" only; other bytes stay as they are.
std::string UpperCase(std::string_view text);

// Compares ignoring the case of ASCII letters only, as names typed in any case are matched.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);

// Puts "0" in front until the text has at least two characters.
std::string ZeroFill(std::string text);

// The rule that tells a rooted path from a switch: a "/" followed by something other than a
// separator and holding a further separator (as /home/me/setup.cfg; on Windows also
// /tools\setup.cfg) is a path.
bool IsAbsolutePath(std::string_view text);

}  // namespace kelvane
