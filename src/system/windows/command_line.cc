// Arguments and variables on Windows, read in UTF-16 and made UTF-8: the narrow argv and
// getenv give them in the ANSI code page, where "é" is one byte that is no UTF-8 and "あ"
// becomes "?".
#include "system/command_line.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "system/windows/windows_text.h"

namespace kelvane {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const std::wstring wide_name = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (size < value.size()) {
      value.resize(size);
      return Narrow(value);
    }
    value.resize(size);  // the size it needs, its terminating NUL included
  }
}

}  // namespace kelvane
