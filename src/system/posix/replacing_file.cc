// Files replaced by renaming a complete temporary file over them.
#include "system/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "system/wait.h"

namespace kelvane {
namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;         // less the umask, as for any file the run creates
constexpr mode_t kIncompleteFileMode = 0600;  // until the content is all there
constexpr size_t kCopyPieceBytes = 64 * 1024;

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

// A replacement would be a file of the writer's own, seen under this one name: others who
// share the file by another link, or by its owner, would lose it.
bool ReplacementKeepsTheFile(const struct stat& old) {
  if (old.st_nlink != 1) return false;
  return ::geteuid() == 0 || ::geteuid() == old.st_uid;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

// What the file at `fd` holds, up to `limit` bytes; nothing when it holds more, or cannot be
// read.
std::optional<std::vector<uint8_t>> ReadUpTo(int fd, uint64_t limit) {
  std::vector<uint8_t> bytes;
  while (bytes.size() <= limit) {
    const size_t held = bytes.size();
    bytes.resize(held + kCopyPieceBytes);
    const ssize_t got = ::pread(fd, bytes.data() + held, kCopyPieceBytes, static_cast<off_t>(held));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    bytes.resize(held + static_cast<size_t>(got));
    if (got == 0) return bytes;
  }
  return std::nullopt;
}

// Gives the new file at `fd` the old file's group, and its owner when the writer is root.
bool TakeOwnerAndGroup(int fd, const struct stat& old) {
  struct stat made;
  if (::fstat(fd, &made) != 0) return false;
  const uid_t owner = ::geteuid() == 0 ? old.st_uid : made.st_uid;
  if (made.st_uid == owner && made.st_gid == old.st_gid) return true;
  return ::fchown(fd, owner, old.st_gid) == 0;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Close(); }

int ReplacingFile::Open(const std::string& path, uint64_t old_content_limit) {
  rename_error_ = 0;
  struct stat info;
  struct stat link;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) {
      const std::string target = Resolved(path);
      if (!target.empty() && MayWrite(target) && ReplacementKeepsTheFile(info) &&
          OpenTemporary(target, &info)) {
        return 0;
      }
      return OpenInPlace(path, old_content_limit);
    }
  } else if (errno == ENOENT && ::lstat(path.c_str(), &link) != 0) {
    // A new name (not a link that leads nowhere, whose file is made where it leads).
    if (OpenTemporary(path, nullptr)) return 0;
  }
  fd_ = UniqueFd(OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC));
  return fd_.valid() ? 0 : errno;
}

// Makes a new file beside `target`, under a name nobody has, with the old file's owner and
// group where it has to have them.
bool ReplacingFile::OpenTemporary(const std::string& target, const struct stat* old) {
  const std::string stem = FolderOf(target) + "/." + BaseOf(target) + ".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%d-%06llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(MonotonicNs() + attempt) & 0xFFFFFF);
    const std::string name = stem + suffix;
    // Read by nobody else while it is written: its final mode comes at Close.
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC,
                       kIncompleteFileMode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (old && !TakeOwnerAndGroup(fd.get(), *old)) {
      // A group the writer is not in: the old file is written in place, as a shared file.
      ::unlink(name.c_str());
      return false;
    }
    final_mode_ = old ? old->st_mode & 0777 : NewFileMode();
    fd_ = std::move(fd);
    target_ = target;
    temporary_ = name;
    return true;
  }
  return false;
}

// A regular file written where it is: what it held is kept first, then it is cut short.
int ReplacingFile::OpenInPlace(const std::string& path, uint64_t old_content_limit) {
  fd_ = UniqueFd(OpenForWriting(path, O_WRONLY | O_CREAT));
  if (!fd_.valid()) return errno;
  struct stat info;
  if (old_content_limit > 0 && ::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    std::optional<std::vector<uint8_t>> bytes;
    if (static_cast<uint64_t>(info.st_size) <= old_content_limit) {
      // A file the writer may write but not read is no item it could send either.
      UniqueFd reader(OpenRegularFile(path));
      if (reader.valid()) bytes = ReadUpTo(reader.get(), old_content_limit);
    }
    old_content_ = std::make_unique<OldContent>(
        static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
        bytes ? bytes->size() : static_cast<uint64_t>(info.st_size), std::move(bytes));
  }
  if (::ftruncate(fd_.get(), 0) != 0 && errno != EINVAL) {
    const int error = errno;
    fd_.Close();
    old_content_.reset();
    return error;
  }
  return 0;
}

// The complete temporary file's content, copied over the name's own file. Returns 0 or the
// errno of the failure; the temporary file is removed only when it is not needed.
int ReplacingFile::WriteInPlace() {
  UniqueFd out(OpenForWriting(target_, O_WRONLY | O_CREAT | O_TRUNC));
  if (!out.valid()) {
    ::unlink(temporary_.c_str());
    return rename_error_;
  }
  UniqueFd in(OpenRegularFile(temporary_));
  int error = in.valid() ? 0 : errno;
  std::vector<char> piece(kCopyPieceBytes);
  while (error == 0) {
    int read_error = 0;
    const ssize_t got = ReadSome(in.get(), piece.data(), piece.size(), read_error);
    if (got <= 0) {
      error = read_error;
      break;
    }
    error = WriteAll(out.get(), std::string_view(piece.data(), static_cast<size_t>(got)));
  }
  if (const int close_error = out.Close(); error == 0) error = close_error;
  in.Close();
  if (error == 0) ::unlink(temporary_.c_str());
  return error;
}

int ReplacingFile::Close() {
  if (!fd_.valid()) return 0;
  old_content_.reset();
  // The final permissions only now that the content is all there.
  int error = temporary_.empty() || ::fchmod(fd_.get(), final_mode_) == 0 ? 0 : errno;
  if (const int close_error = fd_.Close(); error == 0) error = close_error;
  if (temporary_.empty()) return error;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    rename_error_ = errno;
    error = WriteInPlace();
  } else if (error != 0) {
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  return error;
}

}  // namespace kelvane
