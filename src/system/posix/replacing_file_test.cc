// Tests for a file replaced at its close: what a failed rename leaves.
#include "system/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "testing/files.h"

namespace kelvane {
namespace {

// The name turned into a folder while the file was written: the rename fails, the error
// says why, and neither the folder nor a temporary file is left changed or behind.
TEST(ReplacingFile, FailedRenameKeepsTheNameAndLeavesNoTemporaryFile) {
  const testing::TempFolder folder;
  const std::string name = folder / "out.syx";
  ReplacingFile file;
  ASSERT_EQ(file.Open(name), 0);
  ASSERT_EQ(::write(file.fd(), "F0", 2), 2);
  ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
  EXPECT_EQ(file.Close(), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(name));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(file.Close(), 0) << "closed once";
}

}  // namespace
}  // namespace kelvane
