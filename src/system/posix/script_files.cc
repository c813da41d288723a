// Script file lookup on POSIX systems, with case folding for names typed in any case.
#include "system/script_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <vector>

#include "common/stop.h"
#include "common/text.h"
#include "system/file_lookup.h"
#include "system/wait.h"

namespace kelvane {
namespace {

// A lookup that failed for another reason than "no such file" (too many open files, no
// permission to search a folder, an I/O error), or that found an entry it cannot follow: what
// FindFile throws or, for a lookup whose failure means "no file", swallows.
struct LookupFailed {
  int error;
  std::string place;  // the path as looked up, or the entry as found
};

// Failures of a lookup that only say there is no such file. Any other ends the run: a name
// that might name a file must not become raw data.
bool MeansNoEntry(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

// kStream: a named pipe or character device, read as a script only when named by a path.
enum class Kind { kNone, kRegular, kDirectory, kStream, kOther, kBroken };

// What `path` is, following links; `name` is what a failure names. A link whose target is
// missing or loops (an unmounted medium, a link to itself) is kBroken, with the reason in
// `broken_error`: an entry of that name exists, so the name is no raw data.
Kind KindOf(const std::string& path, const std::string& name, int& broken_error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    if (!MeansNoEntry(error)) throw LookupFailed{error, name};
    if ((error == ENOENT || error == ELOOP) && ::lstat(path.c_str(), &info) == 0 &&
        S_ISLNK(info.st_mode)) {
      broken_error = error;
      return Kind::kBroken;
    }
    return Kind::kNone;
  }
  if (S_ISREG(info.st_mode)) return Kind::kRegular;
  if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return Kind::kStream;
  return S_ISDIR(info.st_mode) ? Kind::kDirectory : Kind::kOther;
}

// The directories read for the case-insensitive match, each read once for the run: a script
// of raw-data lines looks names up again and again in the same folder. A directory is known
// by its device, inode and modification time, so one that changes is read afresh; a listing
// made so soon after the last change that a change in the same tick of the file system's
// clock could follow it unseen is read again until it is older (ListingMayBeStale).
class Listings {
 public:
  // The entries of `directory` that equal `wanted` ignoring case, in byte order. A folder
  // that may be searched but not listed gives `wanted` itself, for its own stat to try.
  std::vector<std::string> Matching(const std::string& directory, const std::string& wanted,
                                    const std::string& name) {
    const std::string path = directory.empty() ? "." : directory;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      if (MeansNoEntry(errno)) return {};
      throw LookupFailed{errno, name};
    }
    const Key key{info.st_dev, info.st_ino};
    const FileTime modified{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    Listing& listing = listings_[key];
    if (!listing.read || listing.modified != modified ||
        ListingMayBeStale(modified, listing.read_at)) {
      listing = Read(path, name);
      listing.modified = modified;
      listing.changed = {info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
      listing.searchable = ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
    }
    if (!listing.read) return {wanted};
    const auto entries = listing.entries.find(UpperCase(wanted));
    return entries == listing.entries.end() ? std::vector<std::string>{} : entries->second;
  }

  // The listing of `directory` where it can answer for the names in it: read before, from a
  // folder that may be searched, unchanged since (its modification and change times as they
  // were: an entry made, removed or renamed, or new permissions, change them) and old
  // enough that no change in the same tick can be missing from it. Null where it cannot.
  const std::map<std::string, std::vector<std::string>>* TrustedEntries(
      const std::string& directory) {
    const std::string path = directory.empty() ? "." : directory;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return nullptr;
    const auto listing = listings_.find(Key{info.st_dev, info.st_ino});
    if (listing == listings_.end()) return nullptr;
    const Listing& known = listing->second;
    const FileTime modified{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    const FileTime changed{info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
    if (!known.read || !known.searchable || known.modified != modified ||
        known.changed != changed || ListingMayBeStale(modified, known.read_at)) {
      return nullptr;
    }
    return &known.entries;
  }

 private:
  struct Key {
    dev_t device;
    ino_t inode;
    auto operator<=>(const Key&) const = default;
  };
  struct Listing {
    bool read = false;  // false: not yet, or the folder may not be listed
    std::map<std::string, std::vector<std::string>> entries;  // by upper case, in byte order
    FileTime modified;                                        // the directory's, when read
    FileTime changed;                                         // its change time (ctime), too
    FileTime read_at;                                         // CLOCK_REALTIME, when read
    bool searchable = false;  // this process may search it (its entries can be looked at)
  };

  static Listing Read(const std::string& path, const std::string& name) {
    Listing listing;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    listing.read_at = {now.tv_sec, now.tv_nsec};
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) {
      // Searched but not listed (mode 711): only the exact names can be found there.
      if (errno == EACCES) return listing;
      if (MeansNoEntry(errno)) {
        listing.read = true;
        return listing;
      }
      throw LookupFailed{errno, name};
    }
    while (true) {
      errno = 0;  // readdir tells its end from a failure only by errno
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) break;
      listing.entries[UpperCase(entry->d_name)].emplace_back(entry->d_name);
    }
    if (errno != 0) throw LookupFailed{errno, name};
    for (auto& [upper, entries] : listing.entries) std::sort(entries.begin(), entries.end());
    listing.read = true;
    return listing;
  }

  std::map<Key, Listing> listings_;
};

Listings& RunListings() {
  static Listings listings;
  return listings;
}

// The entry of `directory` that `component` names ignoring case and that is of `kind`, the
// first in byte order. When none is, but one is a broken link, that link's failure.
std::optional<std::string> FindEntry(const std::string& directory, const std::string& component,
                                     Kind kind, const std::string& name) {
  std::optional<LookupFailed> broken;
  for (const std::string& entry : RunListings().Matching(directory, component, name)) {
    std::string candidate = JoinPath(directory, entry);
    int broken_error = 0;
    const Kind found = KindOf(candidate, name, broken_error);
    if (found == kind) return candidate;
    if (found == Kind::kBroken && !broken) broken = LookupFailed{broken_error, candidate};
  }
  if (broken) throw *broken;
  return std::nullopt;
}

// Walks the path one component at a time; directories lead on, the last component must be a
// regular file.
std::optional<std::string> FindIgnoringCase(const std::string& name) {
  const std::vector<std::string> components = SplitPath(name);
  if (components.empty()) return std::nullopt;
  std::string found = name[0] == '/' ? "/" : "";
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const std::string& component = components[i];
    std::optional<std::string> next;
    if (component == "." || component == "..") {
      next = JoinPath(found, component);
    } else {
      next = FindEntry(found, component, last ? Kind::kRegular : Kind::kDirectory, name);
    }
    if (!next) return std::nullopt;
    found = std::move(*next);
  }
  int broken_error = 0;
  if (KindOf(found, name, broken_error) != Kind::kRegular) return std::nullopt;
  return found;
}

std::optional<std::string> Find(const std::string& name) {
  int broken_error = 0;
  const Kind kind = KindOf(name, name, broken_error);
  if (kind == Kind::kRegular) return name;
  // A pipe or device is taken only as given by its path (/dev/stdin, <(...) as /dev/fd/63):
  // a name found in a folder could stand for one that never ends or never comes.
  if (kind == Kind::kStream && name.find('/') != std::string::npos) return name;
  if (kind == Kind::kBroken) throw LookupFailed{broken_error, name};
  return FindIgnoringCase(name);
}

}  // namespace

std::optional<std::string> FindFile(const std::string& name, LookupFailure on_failure) {
  CheckUserBreak();  // once for every item that may name a file
  // No file's name holds a NUL byte; the system calls would see only the text before it.
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  try {
    return Find(name);
  } catch (const LookupFailed& failed) {
    if (on_failure == LookupFailure::kMeansNoFile) return std::nullopt;
    throw SystemError(failed.error, failed.place);
  }
}

namespace {

// Whether the trusted listing of `name`'s folder holds no entry of that name in any case, so
// that no file can have it. Each folder is looked at once for all of a lookup's names
// (`looked_at`: its entries, or null where its listing cannot answer).
using LookedAt = std::map<std::string, const std::map<std::string, std::vector<std::string>>*>;
bool ListingLacks(const std::string& name, LookedAt& looked_at) {
  if (name.empty() || name.back() == '/' || name.find('\0') != std::string::npos) return false;
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base == "." || base == "..") return false;
  const std::string directory = slash == std::string::npos ? ""
                                : slash == 0               ? "/"
                                                           : name.substr(0, slash);
  const auto [folder, first] = looked_at.try_emplace(directory, nullptr);
  if (first) folder->second = RunListings().TrustedEntries(directory);
  return folder->second != nullptr && !folder->second->contains(UpperCase(base));
}

}  // namespace

std::optional<std::string> FindFirstOf(const std::vector<std::string>& names,
                                       LookupFailure on_failure) {
  LookedAt looked_at;
  for (const std::string& name : names) {
    if (ListingLacks(name, looked_at)) {
      CheckUserBreak();  // as FindFile does for every name
      continue;
    }
    if (std::optional<std::string> found = FindFile(name, on_failure)) return found;
  }
  return std::nullopt;
}

bool MayRead(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

}  // namespace kelvane
