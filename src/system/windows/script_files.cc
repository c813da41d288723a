// Script file lookup on Windows: each component of a name is looked up with FindFirstFileExW,
// which matches it ignoring case, and the path found carries every name as it is on disk
// ("examples\setup" finds examples\SETUP.CFG and shows it so). Both separators count, as
// typed; a drive ("C:") or the two names of a network share ("\\server\share") lead in as
// they are.
#include "system/script_files.h"

#include <io.h>
#include <windows.h>

#include <cerrno>

#include "common/path.h"
#include "common/stop.h"
#include "system/wait.h"
#include "system/windows/windows_text.h"

namespace kelvane {
namespace {

enum class Kind { kNone, kRegular, kDirectory };

// A lookup that failed for another reason than "no such file": what FindFile throws or, for
// a lookup whose failure means "no file", swallows.
struct LookupFailed {
  int error;
};

// A lookup failure that says only that there is no such file; any other ends the run, since
// a name that might name a file must not become raw data.
bool MeansNoEntry(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// Why an entry that its folder lists cannot be looked at (Wine's search answers "no more
// files" for it): a link that loops keeps the system's reason, one whose target is missing
// fails as "no such file", as on POSIX systems; either is a failure, not "no file".
int EntryFailure(const std::string& path) {
  const bool looked = GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  return ErrnoFromWindowsError(looked ? ERROR_NO_MORE_FILES : GetLastError());
}

// The entry `path` names, and its name on disk. A device name (NUL, COM1) is no file: it is
// known by its name, since Wine gives such a name no FILE_ATTRIBUTE_DEVICE.
Kind Look(const std::string& path, std::string& on_disk) {
  if (!DeviceName(path.substr(NameStart(path))).empty()) return Kind::kNone;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(Widen(path).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_NO_MORE_FILES) throw LookupFailed{EntryFailure(path)};
    const int error = ErrnoFromWindowsError(code);
    if (MeansNoEntry(error)) return Kind::kNone;
    throw LookupFailed{error};
  }
  FindClose(search);
  on_disk = Narrow(found.cFileName);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::kDirectory;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::kNone;
  return Kind::kRegular;
}

// Where the components looked up begin: after a drive and its root, or a share's two names.
size_t LeadLength(const std::string& name) {
  if (name.size() >= 2 && IsPathSeparator(name[0]) && IsPathSeparator(name[1])) {
    size_t end = 2;
    for (int names = 0; names < 2 && end < name.size(); ++names) {
      end = name.find_first_of(SystemPaths().separators, end);
      if (end == std::string::npos) return name.size();
      ++end;
    }
    return end;
  }
  size_t lead = IsRootedPath(name) && !IsPathSeparator(name[0]) ? 2 : 0;  // "C:"
  while (lead < name.size() && IsPathSeparator(name[lead])) ++lead;
  return lead;
}

// Walks the name one component at a time; folders lead on, the last must be a regular file.
std::optional<std::string> Find(const std::string& name) {
  const std::string_view separators = SystemPaths().separators;
  // A name that ends in a separator names a folder, never a file ("sub\", "Z:\tmp\" as typed).
  if (IsPathSeparator(name.back())) return std::nullopt;
  size_t start = LeadLength(name);
  std::string found = name.substr(0, start);
  while (start < name.size()) {
    size_t end = name.find_first_of(separators, start);
    if (end == std::string::npos) end = name.size();
    size_t next = name.find_first_not_of(separators, end);
    if (next == std::string::npos) next = name.size();
    const std::string component = name.substr(start, end - start);
    if (component == "." || component == "..") {
      if (end == name.size()) return std::nullopt;  // a folder, never a file
      found += component;
    } else {
      std::string on_disk;
      const Kind kind = Look(found + component, on_disk);
      // Only the name at the very end is the file: one with a separator after it is a folder.
      if (kind != (end == name.size() ? Kind::kRegular : Kind::kDirectory)) return std::nullopt;
      found += on_disk;
    }
    found += name.substr(end, next - end);  // the separators as typed
    start = next;
  }
  if (start == LeadLength(name)) return std::nullopt;  // a root alone
  return found;
}

}  // namespace

std::optional<std::string> FindFile(const std::string& name, LookupFailure on_failure) {
  CheckUserBreak();  // once for every item that may name a file
  // No file's name holds a NUL byte, and "*" and "?" would be patterns to FindFirstFileExW.
  if (name.empty() || name.find_first_of(std::string("\0*?", 3)) != std::string::npos) {
    return std::nullopt;
  }
  try {
    return Find(name);
  } catch (const LookupFailed& failed) {
    if (on_failure == LookupFailure::kMeansNoFile) return std::nullopt;
    throw SystemError(failed.error, name);
  }
}

bool MayRead(const std::string& path) { return _waccess(Widen(path).c_str(), 4) == 0; }

std::optional<std::string> FindFirstOf(const std::vector<std::string>& names,
                                       LookupFailure on_failure) {
  for (const std::string& name : names) {
    if (std::optional<std::string> found = FindFile(name, on_failure)) return found;
  }
  return std::nullopt;
}

}  // namespace kelvane
