// Tests for reading a binary file whole, up to a limit.
#include "system/byte_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/files.h"

namespace kelvane {
namespace {

TEST(ByteFile, ReadsWholeUpToTheLimitAsTheFileIsWhenRead) {
  testing::TempFolder dir;
  const std::string path = dir / "dump.syx";
  dir.Write("dump.syx", std::string(100, '\x01'));
  {
    ByteFile file(path);
    EXPECT_EQ(file.size(), 100u);
    const std::optional<std::vector<uint8_t>> bytes = file.ReadAll(100);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::vector<uint8_t>(100, 1));
    file.Close();
  }
  // Grown past the limit after it was opened (and its size taken): refused all the same.
  ByteFile file(path);
  std::ofstream(path, std::ios::binary | std::ios::app) << "\x02";
  EXPECT_EQ(file.size(), 100u);
  EXPECT_EQ(file.ReadAll(100), std::nullopt);
  file.Close();
}

}  // namespace
}  // namespace kelvane
