// Files replaced on Windows: the temporary file is closed, then moved over the name with
// MoveFileExW (Windows renames no open file); where that fails, its content is written in
// place. A read-only file, a device (NUL, COM1, also named with an extension: "NUL.syx") or
// a folder that takes no new file is written in place, where its own refusal is the answer:
// "NUL.syx" is a discard. Files have no owner or inode here that the run could keep or find
// again, so no old content is kept.
#include "system/replacing_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/path.h"
#include "system/wait.h"
#include "system/windows/windows_text.h"

namespace kelvane {
namespace {

constexpr int kNameAttempts = 100;
constexpr size_t kCopyPieceBytes = 64 * 1024;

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

int ReplacingFile::Open(const std::string& path, uint64_t) {
  rename_error_ = 0;
  if (MayReplace(path) && OpenTemporary(path, nullptr)) return 0;
  fd_ = UniqueFd(OpenForWriting(path, _O_WRONLY | _O_CREAT | _O_TRUNC));
  return fd_.valid() ? 0 : errno;
}

// Makes a new file beside `target`, under a name nobody has.
bool ReplacingFile::OpenTemporary(const std::string& target, const struct stat*) {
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
    rename_error_ = ErrnoFromWindowsError(GetLastError());
    error = WriteInPlace();
  } else if (error != 0) {
    DeleteFileW(temporary.c_str());
  }
  temporary_.clear();
  return error;
}

// The complete temporary file's content, copied over the name's own file. Returns 0 or the
// errno of the failure; the temporary file is removed only when it is not needed.
int ReplacingFile::WriteInPlace() {
  const std::wstring temporary = Widen(temporary_);
  UniqueFd out(OpenForWriting(target_, _O_WRONLY | _O_CREAT | _O_TRUNC));
  if (!out.valid()) {
    DeleteFileW(temporary.c_str());
    return rename_error_;
  }
  UniqueFd in(_wopen(temporary.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  int error = in.valid() ? 0 : errno;
  std::vector<char> piece(kCopyPieceBytes);
  while (error == 0) {
    const int got = _read(in.get(), piece.data(), static_cast<unsigned>(piece.size()));
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    error = WriteAll(out.get(), std::string_view(piece.data(), static_cast<size_t>(got)));
  }
  if (const int close_error = out.Close(); error == 0) error = close_error;
  in.Close();
  if (error == 0) DeleteFileW(temporary.c_str());
  return error;
}

}  // namespace kelvane
