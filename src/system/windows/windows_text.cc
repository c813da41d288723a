// UTF-8 and UTF-16 through the Windows conversions, and Windows errors as errno values.
#include "system/windows/windows_text.h"

#include <windows.h>

#include <cerrno>

#include "common/stop.h"

namespace kelvane {

std::wstring Widen(std::string_view text) {
  // Both conversion calls fail on a length of 0, so empty text is answered before them.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Without a buffer the call only counts UTF-16 units. The length is passed, so no terminator is
  // needed or counted: the six bytes of "K\xC3\xA4lte" give 5.
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<size_t>(wide), L'\0');
  // Same input and flags as the counting call, so the result fills the string exactly.
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), wide);
  return result;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // For CP_UTF8 the last two arguments, default character and its flag, must be null or the call
  // fails.
  const int narrow =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), narrow, nullptr, nullptr);
  return result;
}

int ErrnoFromWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    default:
      // The offset keeps the Windows code recoverable by subtraction: 23 becomes kSystemOnlyError
      // + 23.
      return kSystemOnlyError + static_cast<int>(error);
  }
}

}  // namespace kelvane
