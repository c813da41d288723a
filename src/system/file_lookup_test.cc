// Tests for the lookup rules that hold on every system.
#include "system/file_lookup.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

// Runs a table of stamps and read times through the staleness rule, on both sides of each window:
// 10 and 30 ms around the 20 ms one, 1.9 s and exactly 2 s for the other, where the end itself
// already counts as trusted.
TEST(FileLookup, ListingIsTrustedOnlyOnceAChangeWouldShowInTheStamp) {
  const struct {
    const char* what;
    FileTime modified;
    FileTime read_at;
    bool stale;
  } cases[] = {
      {"fine stamp, read 10 ms after", {100, 500'000'000}, {100, 510'000'000}, true},
      {"fine stamp, read 30 ms after", {100, 500'000'000}, {100, 530'000'000}, false},
      {"whole second, read 0.9 s after", {100, 0}, {100, 900'000'000}, true},
      {"whole second, read 1.9 s after (FAT)", {100, 0}, {101, 900'000'000}, true},
      {"whole second, read 2 s after", {100, 0}, {102, 0}, false},
      {"stamp in the future", {200, 0}, {100, 0}, true},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, since all rows share one expectation.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListingMayBeStale(c.modified, c.read_at), c.stale);
  }
}

}  // namespace
}  // namespace kelvane
