// Script lookup on Windows: names in any case and with either separator find the file by its
// name on disk, non-ASCII names are UTF-8, and scripts are read as bytes.
#include "system/script_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/files.h"

namespace kelvane {
namespace {

TEST(WindowsFiles, NamesInAnyCaseFindTheNameOnDisk) {
  const testing::TempFolder folder(testing::TempFolder::kAsWorkingDirectory);
  folder.Write("Examples/SETUP.CFG", "XG\r\n");
  folder.Write("Examples/Sub/Hall.cfg", "HALL\r\n");
  const struct {
    std::string name;
    std::optional<std::string> found;
  } cases[] = {
      {"examples\\setup.cfg", "Examples\\SETUP.CFG"},
      {"EXAMPLES/Setup.Cfg", "Examples/SETUP.CFG"},
      {"examples\\\\sub/HALL.CFG", "Examples\\\\Sub/Hall.cfg"},  // separators as typed
      {".\\examples\\..\\Examples\\setup.cfg", ".\\Examples\\..\\Examples\\SETUP.CFG"},
      {"examples\\sub", std::nullopt},    // a folder is no script
      {"examples\\sub\\", std::nullopt},  // nor with a separator after it
      {"examples/sub/", std::nullopt},
      {"examples\\.\\", std::nullopt},
      {"examples\\setup.cfg\\", std::nullopt},
      {"examples\\*.cfg", std::nullopt},  // no pattern
      {"examples\\missing.cfg", std::nullopt},
      {"missing\\setup.cfg", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindFile(c.name), c.found);
  }
  // From a rooted path the lead (drive and root) stays as given.
  const std::string rooted = folder.path() + "\\EXAMPLES\\setup.CFG";
  EXPECT_EQ(FindFile(rooted), folder.path() + "\\Examples\\SETUP.CFG");
  EXPECT_EQ(FindFile(folder.path() + "\\Examples\\"), std::nullopt);
}

// Windows opens a device for a reserved name in any folder; Wine reports such a name as a
// plain file (attributes 0x20), so only the name tells. None is a script, even where a file
// of that name could be made.
TEST(WindowsFiles, DeviceNamesAreNoFiles) {
  const testing::TempFolder folder(testing::TempFolder::kAsWorkingDirectory);
  folder.Write("Examples/SETUP.CFG", "XG\r\n");
  for (const char* name : {"NUL", "nul.cfg", "NUL.CFG", "AUX", "COM1", "com1.syx", "CON", "CON.CFG",
                           "CONIN$", "CONOUT$", "PRN", "LPT1", "Nul .cfg", "con...",
                           "examples\\NUL", "Examples/aux.cfg", "NUL\\setup.cfg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindFile(name), std::nullopt);
  }
}

TEST(WindowsFiles, NonAsciiNamesAreUtf8) {
  const testing::TempFolder folder(testing::TempFolder::kAsWorkingDirectory);
  const std::string name = "K\xC3\xA4lte.CFG";  // "Kälte", UTF-8
  {
    std::ofstream out(std::filesystem::u8path(folder.path() + "/" + name), std::ios::binary);
    out << "MODE=XG\n";
  }
  ASSERT_EQ(FindFile(name), name);
  LineReader reader(name);
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "MODE=XG");
  reader.Close();
}

// Text mode would stop a read at 1A (the capture's side: outputs/syx_capture_test.cc).
TEST(WindowsFiles, ScriptsAreBinary) {
  const testing::TempFolder folder;
  folder.Write("LF.CFG",
               "A\nB\r\nC\x1A"
               "D");
  LineReader reader(folder / "LF.CFG");
  std::string line;
  std::string lines;
  while (reader.Next(line)) lines += line + "|";
  EXPECT_EQ(lines, "A|B|C|");
}

}  // namespace
}  // namespace kelvane
