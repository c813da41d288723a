// Files replaced by renaming a complete temporary file over them.
#include "system/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "system/wait.h"

namespace kelvane {
namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any file the run creates

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The file `path` names, through any symbolic links; empty when it cannot be told.
std::string Resolved(const std::string& path) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), ::free);
  return real ? std::string(real.get()) : std::string();
}

bool MayWrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Close(); }

int ReplacingFile::Open(const std::string& path) {
  struct stat info;
  struct stat link;
  if (::stat(path.c_str(), &info) == 0) {
    // A regular file the user may write is replaced; its links and its permissions stay.
    if (S_ISREG(info.st_mode)) {
      const std::string target = Resolved(path);
      if (!target.empty() && MayWrite(target) && OpenTemporary(target, info.st_mode & 0777)) {
        return 0;
      }
    }
  } else if (errno == ENOENT && ::lstat(path.c_str(), &link) != 0) {
    // A new name (not a link that leads nowhere, whose file is made where it leads).
    if (OpenTemporary(path, std::nullopt)) return 0;
  }
  fd_ = UniqueFd(OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC));
  return fd_.valid() ? 0 : errno;
}

// Makes a new file beside `target`, under a name nobody has.
bool ReplacingFile::OpenTemporary(const std::string& target, std::optional<mode_t> old_mode) {
  const std::string stem = FolderOf(target) + "/." + BaseOf(target) + ".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%d-%06llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(MonotonicNs() + attempt) & 0xFFFFFF);
    const std::string name = stem + suffix;
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // The file it replaces keeps its permissions, whatever the umask.
    if (old_mode) ::fchmod(fd, *old_mode);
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
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary_.c_str());
  temporary_.clear();
  return error;
}

}  // namespace kelvane
