// Windows lends no privilege through the program's file (no setuid, no file capability): a
// program run as administrator runs with its user's own token, so there is nothing to give
// up. The POSIX ids are all 0.
#include "system/privileges.h"

namespace kelvane {

Credentials CurrentCredentials() { return {}; }

bool HoldsExtraPrivilege(const Credentials&) { return false; }

void DropPrivileges() {}

}  // namespace kelvane
