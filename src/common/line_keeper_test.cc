// Tests for what a long script line keeps past its head.
#include "common/line_keeper.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

// What `line` keeps of itself, read a character at a time.
std::string Kept(const std::string& line) {
  LineKeeper keeper;
  std::string kept;
  for (char c : line) keeper.Add(c, kept);
  return kept;
}

TEST(LineKeeper, TheHeadIsKeptWhole) {
  const std::string head = "mode = xg // a\tcomment = 1 " + std::string(1000, '.');
  EXPECT_EQ(Kept(head), head);
}

TEST(LineKeeper, PastTheHeadKeepsWhatTheItemRulesNeed) {
  const struct {
    const char* head_end;  // the last characters of the head
    std::string rest;
    std::string kept;  // of the rest
  } cases[] = {
      {"F0", "7e 7F, 01", "7e7F01"},
      {"F0", "XYZ xyz F7", "XF7"},       // one letter outside A-F is enough
      {"F0", " 1 h 2.H 3H", "1h2.H3H"},  // an H after a digit, and one after a sign
      {"F0", "/H", ".H"},                // ... whose sign would make a comment
      {"F0", "=77=XY", "="},             // a first "=": nothing after it
      {"F0", "7F // XYZ=77", "7F"},      // a comment: nothing of it
      {"F0/", "/ XYZ", ""},              // ... starting across the head's end
      {"=1", "2=3X=4Y=Z", "2=3X4"},      // the parts of a value, one letter each
      {"=", "HALL1X", "HA1"},            // a value keeps its first letter, whichever
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    const std::string head_end = c.head_end;
    const std::string head = std::string(kLineHeadBytes - head_end.size(), '0') + head_end;
    const std::string kept = Kept(head + c.rest);
    ASSERT_EQ(kept.substr(0, head.size()), head);
    EXPECT_EQ(kept.substr(head.size()), c.kept);
  }
}

TEST(LineKeeper, MemoryStaysBoundedForLettersAndSigns) {
  std::string line(kLineHeadBytes, '0');
  for (int i = 0; i < 100'000; ++i) line += "=X.";
  EXPECT_EQ(Kept(line).size(), kLineHeadBytes + 1);  // the first "=" only
  line = "A=" + std::string(kLineHeadBytes, ' ');
  for (int i = 0; i < 100'000; ++i) line += "=X=Y";
  EXPECT_LE(Kept(line).size(), kLineHeadBytes + 4);
}

}  // namespace
}  // namespace kelvane
