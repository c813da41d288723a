// Tests for the text helpers that messages rely on.
#include "common/text.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

TEST(Printable, ControlCharactersAreShownNotPassedOn) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"R_TYPE=hall1 /dev/midi1", "R_TYPE=hall1 /dev/midi1"},
      {"\x1B]0;OWNED\x07\x1B[2J", "^[]0;OWNED^G^[[2J"},  // a title and a cleared screen
      {std::string_view("A\0B", 3), "A^@B"},
      {"\tMODE\r\n", "^IMODE^M^J"},
      {"\x7F", "^?"},
      {"\x9B"
       "2J",
       "\\x9B2J"},  // an 8-bit CSI
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},  // the same as UTF-8
      {"\x80\x9F", "\\x80\\x9F"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9"},
      {"\xE2\x82", "\xE2\\x82"},  // a sequence cut short: its bytes one by one
      {"\xA0\xFF", "\xA0\xFF"},   // 8-bit text above the C1 range stays
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(Printable(c.text), c.shown);
  }
}

}  // namespace
}  // namespace kelvane
