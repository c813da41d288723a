// Giving up, for good, the privilege that a setuid install or a file capability lends the
// program for its port access.
#pragma once

#include <cstdint>

namespace kelvane {

// A user or group id as POSIX systems number them (uid_t and gid_t are 32 bits there).
using UserId = uint32_t;
using GroupId = uint32_t;

// The process's user and group ids, and whether it holds any capability.
struct Credentials {
  UserId real_uid;
  UserId effective_uid;
  UserId saved_uid;
  GroupId real_gid;
  GroupId effective_gid;
  GroupId saved_gid;
  bool has_capabilities;  // any permitted or effective capability
};

Credentials CurrentCredentials();

// True when the process can do more than its real user could: an effective or saved user or
// group id other than the real one, or capabilities held while the real user is not root.
bool HoldsExtraPrivilege(const Credentials& credentials);

// When the process holds extra privilege, becomes its real user and group for good (real,
// effective and saved ids alike) and gives up every capability; otherwise does nothing. The
// supplementary groups stay: they are the user's own. A drop that fails, or that could be
// undone, ends the run with a line "ERROR: cannot drop privileges: ..." (exit status 1).
void DropPrivileges();

}  // namespace kelvane
