// Systems whose real-time scheduling is not written here pace at normal priority.
#include "system/realtime_priority.h"

namespace kelvane {

int RequestRealTimePriority() { return 0; }

bool AtRealTimePriority() { return false; }

NormalPriorityScope::NormalPriorityScope() = default;

NormalPriorityScope::~NormalPriorityScope() = default;

}  // namespace kelvane
