// What a script line keeps of itself while it is read a character at a time: all of its
// first 64 KiB, and past them only what the item rules can still need, so that memory stays
// bounded whatever a line's length and a long line is read by the same rules as a short one.
#pragma once

#include <cstddef>
#include <string>

namespace kelvane {

// Room in a line for any command and file name (bytes). What a longer line holds beyond it
// can only be raw data or a refused item, or a command's over-long value.
inline constexpr size_t kLineHeadBytes = 64 * 1024;

// How much a line of raw data holds before it is handed on in pieces (bytes kept): as much
// as raw data may wait before it is sent.
inline constexpr size_t kLinePieceBytes = 1024 * 1024;

// Past the head a line keeps its hex digits (raw data is sent by them), an "H" right after
// a hex digit, the first other letter of each part (the name, each value: one is enough to
// refuse the name as data, or the value), the "=" that split it into those parts, and
// nothing in a "//" comment. When the first "=" comes past the head, nothing after it is
// kept: a name that long is no command and no file, and the values of anything else are
// not used.
//
// A line past its head with no "=" in it, outside any comment, may be handed on in pieces
// (LineReader): `line` is then emptied, and the keeper goes on as past the head. Such a line
// is raw data, or a name refused; either is judged a piece at a time (PiecedLine).
class LineKeeper {
 public:
  // Appends what `line` keeps of `c`, its next character (line ends excluded).
  void Add(char c, std::string& line);
  // Whether the line so far may be handed on as a piece (see above).
  bool MayHandOn() const { return past_head_ && equals_ == 0 && !in_comment_; }

 private:
  bool past_head_ = false;  // the head has been kept whole
  bool in_comment_ = false;
  bool ended_ = false;         // the first "=" came past the head
  bool letter_kept_ = false;   // in the current part, past the head
  int equals_ = 0;             // outside the comment
  char previous_ = '\0';       // the character before, for "//"
  char previous_blank_ = ' ';  // the last one that is not a space, for the "H" rule
};

}  // namespace kelvane
