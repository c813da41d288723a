// Text between the program (UTF-8 inside) and Windows' wide-character calls (UTF-16), and
// Windows' error codes as the errno values the run-time error report takes.
#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// UTF-8 to UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view text);
// UTF-16 to UTF-8.
std::string Narrow(std::wstring_view text);

// The errno value closest to a Windows error code (GetLastError); for one without, the code
// as a system-only error (kSystemOnlyError plus the code), whose report gives its own text.
int ErrnoFromWindowsError(unsigned long error);

}  // namespace kelvane
