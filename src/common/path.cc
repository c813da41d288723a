// Path rules of POSIX systems and of Windows, side by side.
#include "common/path.h"

namespace kelvane {
namespace {

bool HasDriveLetter(std::string_view path, const PathRules& rules) {
  // The length test comes before path[1] is read, so "" and "C" end here. Only the form counts:
  // "1:XG" has no drive letter, and nothing asks whether the drive exists.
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

size_t NameStart(std::string_view path, const PathRules& rules) {
  // A separator wins over the drive: "C:\XG.CFG" gives 3, "C:XG.CFG" gives 2 and "1:XG" gives 0. A
  // path that ends in a separator gives its own length, so its name is empty.
  const size_t separator = LastPathSeparator(path, rules);
  if (separator != std::string_view::npos) return separator + 1;
  return HasDriveLetter(path, rules) ? 2 : 0;
}

std::string DeviceName(std::string_view name, const PathRules& rules) {
  if (!rules.device_names) return {};
  // Windows drops dots and blanks at the end of a name, then what follows its first dot
  // (or a colon, "CON:"), then the blanks before that.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string upper;
  // Only ASCII letters change, so the UTF-8 bytes of a superscript digit reach the comparison
  // below as they came.
  for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  static constexpr std::string_view kPlain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view plain : kPlain) {
    if (upper == plain) return upper;
  }
  // A bare "COM" stops here for want of a digit, and substr(3) would throw on anything shorter
  // than three characters.
  if (upper.size() < 4) return {};
  const std::string_view stem = std::string_view(upper).substr(0, 3);
  // This is all that follows the stem: "COM10" leaves "10", neither one ASCII digit nor a
  // superscript, so the result is empty.
  const std::string_view digit = std::string_view(upper).substr(3);
  const bool numbered = stem == "COM" || stem == "LPT";
  const bool ascii_digit = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9';
  // U+00B9, U+00B2 and U+00B3 in UTF-8.
  const bool superscript = digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
  return numbered && (ascii_digit || superscript) ? upper : std::string();
}

std::string FolderPart(std::string_view path, const PathRules& rules) {
  const size_t name_start = NameStart(path, rules);
  if (name_start == 0) return "";
  const std::string_view folder = path.substr(0, name_start);  // with its last separator
  // The length of a root with its separator. "C:\XG.CFG" has the folder "C:\", 3 long, which stays
  // whole; "C:\TOOLS\SETUP.EXE" has "C:\TOOLS\", 9 long, which loses its last separator.
  const size_t root_end = HasDriveLetter(path, rules) ? 3 : 1;
  if (!IsPathSeparator(folder.back(), rules) || folder.size() <= root_end) {
    return std::string(folder);  // "C:", "/", "C:\"
  }
  return std::string(folder.substr(0, folder.size() - 1));
}

std::string PathInFolder(std::string_view folder, std::string_view name, const PathRules& rules) {
  std::string joined(folder);
  if (joined.empty()) return std::string(name);
  // A separator after "C:" would turn the drive's current folder into its root.
  const bool drive_only = HasDriveLetter(folder, rules) && folder.size() == 2;
  if (!IsPathSeparator(joined.back(), rules) && !drive_only) {
    const size_t separator = LastPathSeparator(folder, rules);
    joined += separator == std::string_view::npos ? '/' : folder[separator];
  }
  return joined + std::string(name);
}

}  // namespace kelvane
