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

// The one rule that tells a path from a switch (on the command line) or a comment (in a
// script) among items that begin with "/": the part before the first "=" is a path when
// its "/" is followed by something other than a separator and a further separator follows
// (/home/me/setup.cfg, /dev/snd/midiC1D0=x; on Windows also /tools\setup.cfg); "/tmp" and
// "/O=/tmp/a.mid" are not.
bool IsPathNotSwitch(std::string_view item);

// `text` as a message may quote it: every control character shown in caret notation (ESC as
// "^[", BEL as "^G", DEL as "^?"), and the C1 controls (bytes 80 to 9F, alone or as UTF-8's
// C2 80 to C2 9F) as "\x9B"; other UTF-8 and 8-bit text stays as it is. A terminal shown a
// name from a script or a folder is thus never driven by it.
std::string Printable(std::string_view text);

}  // namespace kelvane
