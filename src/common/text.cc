// Text helpers.
#include "common/text.h"

#include "common/hex.h"
#include "common/path.h"

namespace kelvane {

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  // Without the size check the unsigned subtraction would wrap around for a text shorter than the
  // ending, and substr would throw.
  return text.size() >= ending.size() &&
         EqualsIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

std::string ZeroFill(std::string text) {
  while (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

bool IsPathNotSwitch(std::string_view item) {
  // Without "=" find gives npos and the whole item is kept. "/O=/tmp/a.mid" is cut to "/O", so the
  // separators in its value do not count.
  const std::string_view text = item.substr(0, item.find('='));
  return text.size() >= 2 && text[0] == '/' && !IsPathSeparator(text[1]) &&
         HasPathSeparator(text.substr(1));
}

namespace {

void AppendHexByte(std::string& shown, unsigned char byte) {
  shown.append("\\x").push_back(kHexDigits[byte >> 4]);
  shown.push_back(kHexDigits[byte & 0xF]);
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that starts `text` (its lead byte and its continuation
// bytes all there), or 0 when none does.
size_t Utf8SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  // C0, C1 and F5 to FF never start a sequence in UTF-8, so they get 0, as a continuation byte
  // does.
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) return 0;
  }
  return length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      shown.push_back('^');
      // Flipping bit 6 gives the caret character: 1B becomes 5B, "[", and 7F becomes 3F, "?".
      shown.push_back(static_cast<char>(byte ^ 0x40));
      ++i;
      continue;
    }
    const size_t length = byte >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 1;
    // The second byte is read only when a sequence of two is known to be there, so i + 1 stays in
    // range.
    const auto second = length == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte == 0xC2 && second >= 0x80 && second <= 0x9F) {  // U+0080 to U+009F
      AppendHexByte(shown, byte);
      AppendHexByte(shown, second);
    } else if (length == 0 && byte <= 0x9F) {  // a C1 control byte on its own
      // An ASCII byte has length 1, so length 0 with a byte up to 9F leaves just 80 to 9F.
      AppendHexByte(shown, byte);
    } else {
      shown.append(text.substr(i, length == 0 ? 1 : length));
    }
    // A byte that starts no full sequence is stepped over alone: in E2 82 at the end of the text,
    // E2 stays as it is and 82 becomes "\x82" on the next round.
    i += length == 0 ? 1 : length;
  }
  return shown;
}

}  // namespace kelvane
