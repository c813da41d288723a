// Paths of a POSIX system: "/" alone separates.
#include "common/path.h"

namespace kelvane {

const PathRules& SystemPaths() { return kPosixPaths; }

}  // namespace kelvane
