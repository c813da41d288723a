// Path rules of POSIX systems and of Windows, side by side.
#include "common/path.h"

namespace kelvane {
namespace {

// Looks at the first two characters only, so "C:XG" and "C:\XG" both count, while "1:XG" does not.
// The size check keeps path[1] in range.
bool HasDriveLetter(std::string_view path, const PathRules& rules) {
  if (!rules.drive_letters || path.size() < 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

bool IsPathSeparator(char c, const PathRules& rules) {
  return rules.separators.find(c) != std::string_view::npos;
}

bool HasPathSeparator(std::string_view path, const PathRules& rules) {
  return path.find_first_of(rules.separators) != std::string_view::npos;
}

size_t LastPathSeparator(std::string_view path, const PathRules& rules) {
  return path.find_last_of(rules.separators);
}

bool IsRootedPath(std::string_view path, const PathRules& rules) {
  return (!path.empty() && IsPathSeparator(path[0], rules)) || HasDriveLetter(path, rules);
}

// "C:\XG" has its last separator at 2, so the name starts at 3; "C:XG" has none, and the name
// starts at 2, after the drive.
size_t NameStart(std::string_view path, const PathRules& rules) {
  const size_t separator = LastPathSeparator(path, rules);
  if (separator != std::string_view::npos) return separator + 1;
  return HasDriveLetter(path, rules) ? 2 : 0;
}

std::string FolderPart(std::string_view path, const PathRules& rules) {
  const size_t name_start = NameStart(path, rules);
  if (name_start == 0) return "";
  const std::string_view folder = path.substr(0, name_start);  // with its last separator
  const size_t root_end = HasDriveLetter(path, rules) ? 3 : 1;
  // Only a folder longer than its root loses the separator: "/home/me/" has 9 characters against 1
  // and becomes "/home/me", while "C:\" has 3 against 3 and stays, since "C:" would mean the
  // drive's current folder.
  if (!IsPathSeparator(folder.back(), rules) || folder.size() <= root_end) {
    return std::string(folder);  // "C:", "/", "C:\"
  }
  return std::string(folder.substr(0, folder.size() - 1));
}

std::string PathInFolder(std::string_view folder, std::string_view name, const PathRules& rules) {
  std::string joined(folder);
  if (joined.empty()) return std::string(name);
  // A separator after "C:" would turn the drive's current folder into its root, so the name
  // follows directly.
  const bool drive_only = HasDriveLetter(folder, rules) && folder.size() == 2;
  if (!IsPathSeparator(joined.back(), rules) && !drive_only) {
    const size_t separator = LastPathSeparator(folder, rules);
    joined += separator == std::string_view::npos ? '/' : folder[separator];
  }
  return joined + std::string(name);
}

}  // namespace kelvane
