// Systems that make no file without a name: a replaced file is written under a name of its
// own from the start.
#include "system/unnamed_file.h"

#include <cerrno>

namespace kelvane {

int OpenUnnamedFile(const std::string&, unsigned) {
  errno = ENOTSUP;
  return -1;
}

int NameUnnamedFile(int, const std::string&) { return ENOTSUP; }

}  // namespace kelvane
