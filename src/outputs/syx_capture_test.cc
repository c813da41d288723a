#include "outputs/syx_capture.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/files.h"

namespace kelvane {
namespace {

// Every byte as sent: a file opened in text mode (Windows) would turn 0A into 0D 0A.
TEST(SyxCapture, KeepsEveryByteAsSent) {
  const testing::TempFolder folder;
  const std::string path = folder / "out.syx";
  SyxCapture capture(path);
  for (uint8_t byte : {0x0A, 0x0D, 0x1A, 0x0A, 0xFF}) capture.Put(byte);
  capture.Finish();
  EXPECT_EQ(testing::ReadExistingFile(path), std::string("\x0A\x0D\x1A\x0A\xFF", 5));
}

}  // namespace
}  // namespace kelvane
