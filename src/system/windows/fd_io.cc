// File descriptor helpers on Windows, over the C library's descriptors: paths are opened
// through the wide-character calls (UTF-8 inside), every file in binary mode, none inherited.
// Reads and writes block in the call: Windows has no readiness wait for them.
#include "system/fd_io.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "system/wait.h"
#include "system/windows/windows_text.h"

namespace kelvane {
namespace {

constexpr unsigned kMostBytesPerCall = INT_MAX / 2;

bool IsOpen(int fd) { return _get_osfhandle(fd) != -1; }

}  // namespace

void FillStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!IsOpen(fd)) {
      const int opened = _wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
      }
    }
    // No line-end translation: the bytes written are the bytes meant.
    _setmode(fd, _O_BINARY);
  }
}

int WriteAll(int fd, std::string_view data, StopRule rule) {
  if (rule == StopRule::kAnyStop && StopArrived()) return EINTR;
  while (!data.empty()) {
    const unsigned piece =
        data.size() < kMostBytesPerCall ? static_cast<unsigned>(data.size()) : kMostBytesPerCall;
    const int written = _write(fd, data.data(), piece);
    if (written < 0) return errno;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

ssize_t ReadSome(int fd, char* buffer, size_t size, int& error) {
  if (StopArrived()) {
    error = EINTR;
    return -1;
  }
  const unsigned piece = size < kMostBytesPerCall ? static_cast<unsigned>(size) : kMostBytesPerCall;
  const int got = _read(fd, buffer, piece);
  if (got < 0) error = errno;
  return got;
}

int OpenForWriting(const std::string& path, int flags, mode_t) {
  if (StopArrived()) {
    errno = EINTR;
    return -1;
  }
  return _wopen(Widen(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int OpenRegularFile(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return -1;
  }
  const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
    _close(fd);
    errno = ENXIO;
    return -1;
  }
  return fd;
}

int DuplicateStandardInput() {
  const int fd = _dup(0);
  if (fd >= 0) _setmode(fd, _O_BINARY);
  return fd;
}

// Pipes and devices are not read as scripts here: only regular files.
int OpenForReading(const std::string& path) { return OpenRegularFile(path); }

int WriteAt(int fd, std::string_view data, uint64_t offset) {
  const __int64 position = _lseeki64(fd, 0, SEEK_CUR);
  if (position < 0) return errno;
  if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return errno;
  const int error = WriteAll(fd, data, StopRule::kOnlyDuringWait);
  if (_lseeki64(fd, position, SEEK_SET) < 0 && error == 0) return errno;
  return error;
}

// Windows' named pipes live in their own namespace.
bool IsStreamFile(const std::string& path) {
  if (path.size() < 9) return false;
  std::string start = path.substr(0, 9);
  for (char& c : start) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return start == "\\\\.\\pipe\\";
}

}  // namespace kelvane
