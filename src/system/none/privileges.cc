// Where the program knows no sure way to give up privilege: it refuses to run with more than
// its user's rights rather than open anything with them. Real and effective ids only.
#include "system/privileges.h"

#include <unistd.h>

#include "common/stop.h"

namespace kelvane {

Credentials CurrentCredentials() {
  return {.real_uid = getuid(),
          .effective_uid = geteuid(),
          .saved_uid = geteuid(),
          .real_gid = getgid(),
          .effective_gid = getegid(),
          .saved_gid = getegid(),
          .has_capabilities = false};
}

bool HoldsExtraPrivilege(const Credentials& c) {
  return c.effective_uid != c.real_uid || c.saved_uid != c.real_uid ||
         c.effective_gid != c.real_gid || c.saved_gid != c.real_gid;
}

void DropPrivileges() {
  if (!HoldsExtraPrivilege(CurrentCredentials())) return;
  throw RunStop(kExitInterfaceFailure,
                "ERROR: cannot drop privileges: not supported on this platform");
}

}  // namespace kelvane
