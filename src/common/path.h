// Where a path's folders end, by the rules of the system the program runs on: "/" on POSIX
// systems; on Windows "\" as well, and a drive letter ("C:") in front.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvane {

struct PathRules {
  std::string_view separators;  // each character ends a folder's name
  bool drive_letters;           // "C:" in front names a drive
  bool device_names;            // "NUL", "COM1.syx" name devices in every folder
};

inline constexpr PathRules kPosixPaths{
    .separators = "/", .drive_letters = false, .device_names = false};
inline constexpr PathRules kWindowsPaths{
    .separators = "/\\", .drive_letters = true, .device_names = true};

// The rules of this build's system (chosen with the platform's files).
const PathRules& SystemPaths();

bool IsPathSeparator(char c, const PathRules& rules = SystemPaths());

// Whether `path` holds a separator at all.
bool HasPathSeparator(std::string_view path, const PathRules& rules = SystemPaths());

// Where the last separator of `path` is; npos when it has none.
size_t LastPathSeparator(std::string_view path, const PathRules& rules = SystemPaths());

// Whether `path` starts at a root ("/etc", "\setup", "C:\setup", "C:setup"), so that it is
// never looked for beside another file.
bool IsRootedPath(std::string_view path, const PathRules& rules = SystemPaths());

// Where the name after the folder (and drive) part of `path` starts.
size_t NameStart(std::string_view path, const PathRules& rules = SystemPaths());

// The device that the name `name` (one path component) stands for where the rules reserve
// device names: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 (also with the superscript
// digits 1 to 3), CONIN$ and CONOUT$, in any case, with any extension and with dots and
// blanks after it ("nul.syx", "Com1 .mid", "CON..."), in upper case; empty for a file's name.
std::string DeviceName(std::string_view name, const PathRules& rules = SystemPaths());

// The folder part of `path`: "" for a bare name; a root keeps its separator ("/", "C:\\"), a
// drive's current folder stays "C:"; any other folder loses the separator after it.
std::string FolderPart(std::string_view path, const PathRules& rules = SystemPaths());

// `name` inside `folder`, joined by the folder's own last separator ("/" when it has none);
// a folder that ends in a separator, or a drive ("C:"), takes the name as it is.
std::string PathInFolder(std::string_view folder, std::string_view name,
                         const PathRules& rules = SystemPaths());

}  // namespace kelvane
