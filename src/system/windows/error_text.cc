// Error reasons on Windows: the C library's text for an errno value, and the system's own
// message (FormatMessageW) for a Windows error that no errno value stands for.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "common/stop.h"
#include "system/windows/windows_text.h"

namespace kelvane {

std::string ErrorReason(int error_number) {
  if (error_number < kSystemOnlyError) return std::strerror(error_number);
  const DWORD code = static_cast<DWORD>(error_number - kSystemOnlyError);
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::string reason = length > 0 ? Narrow(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) LocalFree(text);
  // The report adds its own full stop after the reason.
  while (!reason.empty() && std::strchr(" .\r\n", reason.back()) != nullptr) reason.pop_back();
  char number[48];
  std::snprintf(number, sizeof number, "Windows error %lu", static_cast<unsigned long>(code));
  return reason.empty() ? std::string(number) : reason + " (" + number + ")";
}

}  // namespace kelvane
