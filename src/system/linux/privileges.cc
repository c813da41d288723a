// Dropping to the real user and group, and giving up every capability, on Linux.
#include "system/privileges.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/stop.h"

namespace kelvane {
namespace {

// The ids are read into Credentials in place.
static_assert(std::is_same_v<uid_t, UserId> && std::is_same_v<gid_t, GroupId>);

using CapabilityData = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

RunStop DropFailure(const std::string& reason) {
  return RunStop(kExitInterfaceFailure, "ERROR: cannot drop privileges: " + reason);
}

RunStop DropFailure(const char* call, int error) {
  return DropFailure(std::string(call) + ": " + std::strerror(error));
}

bool HasCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  CapabilityData data{};
  // Sets that cannot be read count as held, so that the drop is attempted and verified.
  if (syscall(SYS_capget, &header, data) != 0) return true;
  for (const auto& word : data) {
    if (word.permitted != 0 || word.effective != 0) return true;
  }
  return false;
}

void ClearCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  CapabilityData data{};  // empty permitted, effective and inheritable sets
  if (syscall(SYS_capset, &header, data) != 0) throw DropFailure("capset", errno);
}

// The drop must hold: every id is the real one, no capability is left, and none of the
// earlier ids can be taken back.
void VerifyDropped(const Credentials& before) {
  const Credentials after = CurrentCredentials();
  if (HoldsExtraPrivilege(after) || after.real_uid != before.real_uid ||
      after.real_gid != before.real_gid) {
    throw DropFailure("the process still holds more than its user");
  }
  if (after.real_uid == 0) return;  // root may take any id; it is root's own right
  for (uid_t id : {before.effective_uid, before.saved_uid}) {
    if (id != after.real_uid && setresuid(-1, id, -1) == 0) {
      throw DropFailure("user id " + std::to_string(id) + " can be taken back");
    }
  }
  for (gid_t id : {before.effective_gid, before.saved_gid}) {
    if (id != after.real_gid && setresgid(-1, id, -1) == 0) {
      throw DropFailure("group id " + std::to_string(id) + " can be taken back");
    }
  }
}

}  // namespace

Credentials CurrentCredentials() {
  Credentials credentials{};
  getresuid(&credentials.real_uid, &credentials.effective_uid, &credentials.saved_uid);
  getresgid(&credentials.real_gid, &credentials.effective_gid, &credentials.saved_gid);
  credentials.has_capabilities = HasCapabilities();
  return credentials;
}

bool HoldsExtraPrivilege(const Credentials& c) {
  return c.effective_uid != c.real_uid || c.saved_uid != c.real_uid ||
         c.effective_gid != c.real_gid || c.saved_gid != c.real_gid ||
         (c.real_uid != 0 && c.has_capabilities);
}

void DropPrivileges() {
  const Credentials before = CurrentCredentials();
  if (!HoldsExtraPrivilege(before)) return;
  // The group first: once the user id is dropped, the group could no longer be changed.
  if (setresgid(before.real_gid, before.real_gid, before.real_gid) != 0) {
    throw DropFailure("setresgid", errno);
  }
  if (setresuid(before.real_uid, before.real_uid, before.real_uid) != 0) {
    throw DropFailure("setresuid", errno);
  }
  if (before.real_uid != 0) ClearCapabilities();
  // Nothing this process could still run would gain privilege from a setuid bit either.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) throw DropFailure("prctl", errno);
  VerifyDropped(before);
}

}  // namespace kelvane
