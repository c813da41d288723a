// Script file lookup on POSIX systems, with case folding for names typed in any case.
#include "platform/files.h"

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
#include "platform/wait_and_clock.h"

namespace kelvane {
namespace {

// Failures of a lookup that only say there is no such file. Any other (too many open files,
// no permission) ends the run: a name that might name a file must not become raw data.
bool MeansNoEntry(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

enum class Kind { kNone, kRegular, kDirectory, kOther };

// What `path` is, following links; `name` is what the run-time error names.
Kind KindOf(const std::string& path, const std::string& name) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (MeansNoEntry(errno)) return Kind::kNone;
    throw SystemError(errno, name);
  }
  if (S_ISREG(info.st_mode)) return Kind::kRegular;
  return S_ISDIR(info.st_mode) ? Kind::kDirectory : Kind::kOther;
}

// The directories read for the case-insensitive match, each read once for the run: a script
// of raw-data lines looks names up again and again in the same folder. A directory is known
// by its device, inode and modification time, so one that changes is read afresh. File
// systems keep that time to a clock tick, so a listing made within kRacyNs of the last change
// could miss a change in the same tick: it is read again until it is older.
class Listings {
 public:
  // The entries of `directory` that equal `wanted` ignoring case, in byte order.
  const std::vector<std::string>& Matching(const std::string& directory, const std::string& wanted,
                                           const std::string& name) {
    static const std::vector<std::string> kNone;
    const std::string path = directory.empty() ? "." : directory;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      if (MeansNoEntry(errno)) return kNone;
      throw SystemError(errno, name);
    }
    const Key key{info.st_dev, info.st_ino};
    const int64_t modified_ns = info.st_mtim.tv_sec * kNsPerSecond + info.st_mtim.tv_nsec;
    Listing& listing = listings_[key];
    if (listing.modified_ns != modified_ns || listing.read_ns < modified_ns + kRacyNs) {
      listing = Read(path, name);
      listing.modified_ns = modified_ns;
    }
    const auto entries = listing.entries.find(UpperCase(wanted));
    return entries == listing.entries.end() ? kNone : entries->second;
  }

 private:
  static constexpr int64_t kNsPerSecond = 1'000'000'000;
  static constexpr int64_t kRacyNs = 20'000'000;

  struct Key {
    dev_t device;
    ino_t inode;
    auto operator<=>(const Key&) const = default;
  };
  struct Listing {
    std::map<std::string, std::vector<std::string>> entries;  // by upper case, in byte order
    int64_t modified_ns = -1;                                 // the directory's, when read
    int64_t read_ns = 0;                                      // CLOCK_REALTIME, when read
  };

  static Listing Read(const std::string& path, const std::string& name) {
    Listing listing;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    listing.read_ns = now.tv_sec * kNsPerSecond + now.tv_nsec;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) {
      if (MeansNoEntry(errno)) return listing;
      throw SystemError(errno, name);
    }
    while (true) {
      errno = 0;  // readdir tells its end from a failure only by errno
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) break;
      listing.entries[UpperCase(entry->d_name)].emplace_back(entry->d_name);
    }
    if (errno != 0) throw SystemError(errno, name);
    for (auto& [upper, entries] : listing.entries) std::sort(entries.begin(), entries.end());
    return listing;
  }

  std::map<Key, Listing> listings_;
};

Listings& RunListings() {
  static Listings listings;
  return listings;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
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
      next = Join(found, component);
    } else {
      for (const std::string& entry : RunListings().Matching(found, component, name)) {
        std::string candidate = Join(found, entry);
        if (KindOf(candidate, name) == (last ? Kind::kRegular : Kind::kDirectory)) {
          next = std::move(candidate);
          break;
        }
      }
    }
    if (!next) return std::nullopt;
    found = std::move(*next);
  }
  if (KindOf(found, name) != Kind::kRegular) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::string> FindFile(const std::string& name) {
  CheckUserBreak();  // once for every item that may name a file
  // No file's name holds a NUL byte; the system calls would see only the text before it.
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (KindOf(name, name) == Kind::kRegular) return name;
  return FindIgnoringCase(name);
}

}  // namespace kelvane
