// Files replaced on Windows: the temporary file is closed, then moved over the name with
// MoveFileExW (Windows renames no open file). A read-only file, a device (NUL, COM1, also
// named with an extension: "NUL.syx") or a folder that takes no new file is written in
// place, where its own refusal is the answer: "NUL.syx" is a discard.
#include "system/replacing_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "common/path.h"
#include "system/wait.h"
#include "system/windows/windows_text.h"

namespace kelvane {
namespace {

constexpr int kNameAttempts = 100;

// Whether `path` is a file the temporary file may take the place of: a writable regular file,
// or no file at all yet. A device's reserved name ("NUL.syx") is known by the name itself:
// Wine gives it no FILE_ATTRIBUTE_DEVICE.
bool MayReplace(const std::string& path) {
  if (!DeviceName(path.substr(NameStart(path))).empty()) return false;
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
  return (attributes & kNotPlain) == 0;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Close(); }

int ReplacingFile::Open(const std::string& path) {
  if (MayReplace(path) && OpenTemporary(path, std::nullopt)) return 0;
  fd_ = UniqueFd(OpenForWriting(path, _O_WRONLY | _O_CREAT | _O_TRUNC));
  return fd_.valid() ? 0 : errno;
}

// Makes a new file beside `target`, under a name nobody has.
bool ReplacingFile::OpenTemporary(const std::string& target, std::optional<mode_t>) {
  const std::string stem =
      PathInFolder(FolderPart(target), "." + target.substr(NameStart(target))) + ".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%lu-%06llx", GetCurrentProcessId(),
                  static_cast<unsigned long long>(MonotonicNs() + attempt) & 0xFFFFFF);
    const std::string name = stem + suffix;
    const int fd =
        _wopen(Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    fd_ = UniqueFd(fd);
    target_ = target;
    temporary_ = name;
    return true;
  }
  return false;
}

int ReplacingFile::Close() {
  if (!fd_.valid()) return 0;
  int error = fd_.Close();
  if (temporary_.empty()) return error;
  const std::wstring temporary = Widen(temporary_);
  if (error == 0 && !MoveFileExW(temporary.c_str(), Widen(target_).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ErrnoFromWindowsError(GetLastError());
  }
  if (error != 0) DeleteFileW(temporary.c_str());
  temporary_.clear();
  return error;
}

}  // namespace kelvane
