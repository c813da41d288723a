// Paths of Windows: "\" and "/" separate, and a drive letter may come first.
#include "common/path.h"

namespace kelvane {

const PathRules& SystemPaths() { return kWindowsPaths; }

}  // namespace kelvane
