// Keeping a long script line in bounded memory.
#include "common/line_keeper.h"

#include "common/hex.h"

namespace kelvane {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHexDigit(char c) { return HexDigitValue(Upper(c)) >= 0; }

bool IsLetter(char c) { return Upper(c) >= 'A' && Upper(c) <= 'Z'; }

}  // namespace

void LineKeeper::Add(char c, std::string& line) {
  if (!in_comment_ && c == '/' && previous_ == '/') in_comment_ = true;
  previous_ = c;
  past_head_ = past_head_ || line.size() >= kLineHeadBytes;
  const bool past_head = past_head_;
  if (in_comment_ || c == ' ') {
    if (!past_head) line.push_back(c);
    return;
  }
  const char before = previous_blank_;
  previous_blank_ = c;
  if (c == '=' && equals_ < 3 && ++equals_ <= 2) letter_kept_ = false;  // a new part begins
  if (!past_head) {
    line.push_back(c);
    return;
  }
  if (ended_) return;
  if (c == '=') {
    if (equals_ <= 2) line.push_back(c);  // a further "=" is only a sign inside the last value
    ended_ = equals_ == 1;
  } else if (IsHexDigit(c) || (Upper(c) == 'H' && IsHexDigit(before))) {
    line.push_back(c);
  } else if (IsLetter(c) && !letter_kept_) {
    // An "H" after anything but a digit refuses a name as raw data: what came before it
    // stays before it, since the signs between the digits kept are not kept ("/" would
    // make a comment of it).
    if (Upper(c) == 'H' && equals_ == 0) line.push_back(before == '/' ? '.' : before);
    line.push_back(c);
    letter_kept_ = true;
  }
}

}  // namespace kelvane
