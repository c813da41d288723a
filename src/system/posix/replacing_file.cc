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

#include "system/unnamed_file.h"
#include "system/wait.h"

namespace kelvane {
namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;         // less the umask, as for any file the run creates
constexpr mode_t kIncompleteFileMode = 0600;  // until the content is all there
constexpr size_t kCopyPieceBytes = 64 * 1024;
constexpr size_t kLongestName = 255;  // bytes of one name, Linux's NAME_MAX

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

// The name of a temporary file beside `target`, different for each `attempt`.
std::string HiddenName(const std::string& target, int attempt) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%d-%06llx", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(MonotonicNs() + attempt) & 0xFFFFFF);
  return FolderOf(target) + "/." + BaseOf(target) + "." + suffix;
}

// Copies the content of `in` over the file `target` names, for a temporary file that could
// not take the name. Room for a longer content is taken first, so that a full disk leaves
// the old file as it was; the old file is cut to the new length only once the content is all
// there. `opened`: whether `target` could be opened (else it is as it was). Returns 0 or the
// errno of the failure.
int CopyOver(int in, const std::string& target, bool& opened) {
  UniqueFd out(OpenForWriting(target, O_WRONLY | O_CREAT));
  opened = out.valid();
  if (!opened) return errno;
  struct stat old;
  struct stat content;
  if (::fstat(out.get(), &old) != 0 || ::fstat(in, &content) != 0) return errno;
  if (S_ISREG(old.st_mode) && content.st_size > old.st_size) {
    const int error = ::posix_fallocate(out.get(), old.st_size, content.st_size - old.st_size);
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
      // Only room past the old content was taken: back to the old length, the file is whole.
      [[maybe_unused]] const int cut = ::ftruncate(out.get(), old.st_size);
      return error;
    }
  }
  std::vector<char> piece(kCopyPieceBytes);
  off_t copied = 0;
  int error = 0;
  while (error == 0) {
    const ssize_t got = ::pread(in, piece.data(), piece.size(), copied);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    error = WriteAll(out.get(), std::string_view(piece.data(), static_cast<size_t>(got)));
    copied += got;
  }
  if (error == 0 && ::ftruncate(out.get(), copied) != 0 && errno != EINVAL) error = errno;
  if (const int close_error = out.Close(); error == 0) error = close_error;
  return error;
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

// Makes a new file beside `target`, with no name where the system can, else under a name
// nobody has, with the old file's owner and group where it has to have them.
bool ReplacingFile::OpenTemporary(const std::string& target, const struct stat* old) {
  // The name it will take at Close must fit, or the file is written in place as it would
  // be without unnamed files.
  if (BaseOf(HiddenName(target, 0)).size() <= kLongestName) {
    // Read by nobody else while it is written: its final mode comes at Close.
    UniqueFd fd(OpenUnnamedFile(FolderOf(target), kIncompleteFileMode));
    if (fd.valid()) return TakeTemporary(std::move(fd), target, old, "");
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = HiddenName(target, attempt);
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC,
                       kIncompleteFileMode));
    if (fd.valid()) return TakeTemporary(std::move(fd), target, old, name);
    if (errno != EEXIST) return false;
  }
  return false;
}

// Keeps the new temporary file `fd` (named `name`, or unnamed where it is empty) as the one
// that replaces `target`, once it has the old file's owner and group.
bool ReplacingFile::TakeTemporary(UniqueFd fd, const std::string& target, const struct stat* old,
                                  const std::string& name) {
  if (old && !TakeOwnerAndGroup(fd.get(), *old)) {
    // A group the writer is not in: the old file is written in place, as a shared file.
    if (!name.empty()) ::unlink(name.c_str());
    return false;
  }
  final_mode_ = old ? old->st_mode & 0777 : NewFileMode();
  fd_ = std::move(fd);
  target_ = target;
  temporary_ = name;
  unnamed_ = name.empty();
  return true;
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

// Gives the complete unnamed temporary file a name beside the target, for the rename.
// Returns 0 or the errno of the failure.
int ReplacingFile::NameTemporary() {
  int error = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
    const std::string name = HiddenName(target_, attempt);
    error = NameUnnamedFile(fd_.get(), name);
    if (error == 0) temporary_ = name;
  }
  return error;
}

// The complete temporary file's content, copied over the name's own file where it could not
// take the name. Returns 0 or the errno of the failure. A named temporary file is removed
// only when it is not needed: when the copy is done, or the name's file could not be opened
// (the error is then the rename's).
int ReplacingFile::WriteInPlace() {
  bool opened = false;
  if (unnamed_) {
    const int error = CopyOver(fd_.get(), target_, opened);
    return opened ? error : rename_error_;
  }
  UniqueFd in(OpenRegularFile(temporary_));
  if (!in.valid()) return errno;
  const int error = CopyOver(in.get(), target_, opened);
  if (error == 0 || !opened) ::unlink(temporary_.c_str());
  return opened ? error : rename_error_;
}

int ReplacingFile::Close() {
  if (!fd_.valid()) return 0;
  old_content_.reset();
  if (temporary_.empty() && !unnamed_) return fd_.Close();
  // The final permissions only now that the content is all there.
  int error = ::fchmod(fd_.get(), final_mode_) == 0 ? 0 : errno;
  if (unnamed_ && error == 0) {
    if (const int name_error = NameTemporary(); name_error != 0) {
      // The content is only in the open file: it goes in place before that is closed.
      rename_error_ = name_error;
      error = WriteInPlace();
    }
  }
  unnamed_ = false;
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
