// Text helpers.
#include "common/text.h"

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
  return text.size() >= ending.size() &&
         EqualsIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

std::string ZeroFill(std::string text) {
  while (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

bool IsAbsolutePath(std::string_view text) {
  return text.size() >= 2 && text[0] == '/' && !IsPathSeparator(text[1]) &&
         HasPathSeparator(text.substr(1));
}

}  // namespace kelvane
