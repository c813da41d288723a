// The rules of the file lookup that hold on every system: paths split into their parts, and
// when a folder's listing can be trusted. Plain logic, no system calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

// A file system's time stamp, or a clock reading in the same terms.
struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const FileTime&) const = default;
};

// True when a listing of a folder, read at `read_at`, may miss a change made after it: a
// change in the same tick of the file system's clock leaves the folder's time stamp
// `modified` as it was. A stamp in whole seconds tells a file system that keeps its times to
// the second (ext4 with 128-byte inodes, ext3) or two (FAT): such a listing is trusted only
// 2 s after the stamp; a finer stamp, 20 ms after it (a few ticks of the kernel's clock).
bool ListingMayBeStale(const FileTime& modified, const FileTime& read_at);

// The parts of `path` between its slashes, empty parts left out.
std::vector<std::string> SplitPath(const std::string& path);

// `name` inside `directory` ("" for the current one).
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace kelvane
