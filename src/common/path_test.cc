/*
 * Checks the path functions against tables of paths, with the POSIX or Windows rules passed in
 * each call, so that the default from SystemPaths() plays no part. The first table takes a path
 * apart into folder and name and asks whether it is rooted, the second joins a folder and a name,
 * and the third runs each name under both sets of rules. A failed expectation names its row's
 * input and does not end the loop, so one run reports every failing row.
 */
#include "common/path.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane {
namespace {

// Both systems' rules are tested on every build: a Windows path rule broken on Linux is
// broken on Windows.
TEST(PathRules, FolderAndNameOnEachSystem) {
  struct Case {
    const PathRules& rules;
    std::string path;
    std::string folder;
    std::string name;  // from NameStart
    bool rooted;
  };
  const Case cases[] = {
      {kPosixPaths, "SETUP", "", "SETUP", false},
      {kPosixPaths, "examples/XG.CFG", "examples", "XG.CFG", false},
      {kPosixPaths, "/XG.CFG", "/", "XG.CFG", true},
      {kPosixPaths, "/home/me/XG.CFG", "/home/me", "XG.CFG", true},
      {kPosixPaths, "a\\b", "", "a\\b", false},  // a POSIX name may hold "\"
      {kPosixPaths, "C:XG", "", "C:XG", false},
      {kWindowsPaths, "..\\kelvane\\examples\\SETUP", "..\\kelvane\\examples", "SETUP", false},
      {kWindowsPaths, "examples/XG.CFG", "examples", "XG.CFG", false},
      {kWindowsPaths, "C:\\TOOLS\\SETUP.EXE", "C:\\TOOLS", "SETUP.EXE", true},
      {kWindowsPaths, "C:\\XG.CFG", "C:\\", "XG.CFG", true},
      {kWindowsPaths, "\\XG.CFG", "\\", "XG.CFG", true},
      {kWindowsPaths, "C:XG.CFG", "C:", "XG.CFG", true},
      {kWindowsPaths, "\\\\server\\share\\XG.CFG", "\\\\server\\share", "XG.CFG", true},
      {kWindowsPaths, "1:XG", "", "1:XG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path, c.rules), c.folder);
    // NameStart is at most the path's length, so substr does not throw. For "C:XG.CFG" it is 2,
    // which leaves "XG.CFG".
    EXPECT_EQ(c.path.substr(NameStart(c.path, c.rules)), c.name);
    EXPECT_EQ(IsRootedPath(c.path, c.rules), c.rooted);
  }
}

TEST(PathRules, PathInFolderKeepsTheFolderOwnSeparator) {
  struct Case {
    const PathRules& rules;
    std::string folder;
    std::string joined;  // with the name "XG"
  };
  const Case cases[] = {
      {kPosixPaths, "", "XG"},
      {kPosixPaths, "examples", "examples/XG"},
      {kPosixPaths, "/", "/XG"},
      {kPosixPaths, "a\\b", "a\\b/XG"},
      {kWindowsPaths, "..\\kelvane\\examples", "..\\kelvane\\examples\\XG"},
      {kWindowsPaths, "examples", "examples/XG"},
      {kWindowsPaths, "C:\\", "C:\\XG"},
      {kWindowsPaths, "C:", "C:XG"},
      {kWindowsPaths, "a/b\\c", "a/b\\c\\XG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // "a/b\c" takes a backslash because that separator comes last in it; "examples" has none to
    // copy and gets "/" even under the Windows rules.
    EXPECT_EQ(PathInFolder(c.folder, "XG", c.rules), c.joined);
  }
}

// Windows opens a device for these names in every folder, whatever follows them.
TEST(PathRules, ReservedNamesAreDevicesOnWindowsOnly) {
  // Among the rows with an empty device, ".NUL" is cut to nothing at its first dot, and "NU L"
  // keeps its blank because only blanks at the end are dropped.
  const struct {
    std::string name;
    std::string device;  // on Windows; never one on POSIX
  } cases[] = {
      {"NUL", "NUL"},       {"nul.syx", "NUL"},
      {"NUL.CFG", "NUL"},   {"Nul.tar.gz", "NUL"},
      {"CON", "CON"},       {"con.", "CON"},
      {"CON .mid", "CON"},  {"AUX...  ", "AUX"},
      {"prn", "PRN"},       {"COM1", "COM1"},
      {"com9.syx", "COM9"}, {"LPT1", "LPT1"},
      {"lpt0", "LPT0"},     {"COM\xC2\xB9", "COM\xC2\xB9"},
      {"CONIN$", "CONIN$"}, {"conout$.txt", "CONOUT$"},
      {"CON:", "CON"},      {"NULL", ""},
      {"NUL1", ""},         {"COM", ""},
      {"COM10", ""},        {"LPTX", ""},
      {"XCON", ""},         {".NUL", ""},
      {"NUL_", ""},         {"", ""},
      {"CONIN", ""},        {"NU L", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceName(c.name, kWindowsPaths), c.device);
    // With device_names false the function returns before it looks at the name, so even "NUL"
    // gives an empty result.
    EXPECT_EQ(DeviceName(c.name, kPosixPaths), "");
  }
}

}  // namespace
}  // namespace kelvane
