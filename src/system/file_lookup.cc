// File lookup rules.
#include "system/file_lookup.h"

namespace kelvane {
namespace {

// Pure computations on time stamps and path strings: one comparison decides whether a listing is
// too recent to trust, and two helpers take paths apart and put them together.
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kCoarseStaleNs = 2 * kNsPerSecond;
constexpr int64_t kFineStaleNs = 20'000'000;

int64_t Nanoseconds(const FileTime& time) { return time.seconds * kNsPerSecond + time.nanoseconds; }

}  // namespace

bool ListingMayBeStale(const FileTime& modified, const FileTime& read_at) {
  // A fine stamp that happens to fall on a whole second also gets the longer window, which only
  // delays trust.
  const int64_t window = modified.nanoseconds == 0 ? kCoarseStaleNs : kFineStaleNs;
  return Nanoseconds(read_at) < Nanoseconds(modified) + window;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Skipping empty parts makes "/a//b/" give "a" and "b", so the result no longer tells an
    // absolute path from a relative one.
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace kelvane
