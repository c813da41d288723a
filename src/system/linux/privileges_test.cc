// Tests for the privilege drop on Linux: the rule for what counts as extra privilege, and the drop
// itself in a child process set up as a setuid or file-capability install would leave it.
#include "system/privileges.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "common/stop.h"
#include "testing/files.h"
#include "testing/privileged_child.h"

namespace kelvane {
namespace {

using testing::Check;
using testing::InChild;
using testing::kGroup;
using testing::kUser;

TEST(Privileges, ExtraPrivilegeIsAnyIdOrCapabilityBeyondTheRealUser) {
  const struct {
    const char* name;
    Credentials credentials;
    bool extra;
  } cases[] = {
      {"plain user", {1000, 1000, 1000, 100, 100, 100, false}, false},
      {"root", {0, 0, 0, 0, 0, 0, true}, false},
      {"setuid root", {1000, 0, 0, 100, 100, 100, true}, true},
      {"saved user id only", {1000, 1000, 0, 100, 100, 100, false}, true},
      {"setgid", {1000, 1000, 1000, 100, 20, 20, false}, true},
      {"saved group id only", {1000, 1000, 1000, 100, 100, 20, false}, true},
      {"file capability", {1000, 1000, 1000, 100, 100, 100, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoldsExtraPrivilege(c.credentials), c.extra);
  }
}

TEST(Privileges, NothingToDropLeavesTheProcessAsItIs) {
  const Credentials before = CurrentCredentials();
  if (HoldsExtraPrivilege(before)) GTEST_SKIP() << "the test runner itself holds extra privilege";
  DropPrivileges();
  const Credentials after = CurrentCredentials();
  EXPECT_EQ(after.real_uid, before.real_uid);
  EXPECT_EQ(after.effective_uid, before.effective_uid);
  EXPECT_EQ(after.real_gid, before.real_gid);
  EXPECT_EQ(after.has_capabilities, before.has_capabilities);  // root keeps its own rights
}

class PrivilegeDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "setting up a privileged child needs root";
    folder_.emplace();
    directory_ = folder_->path();
    ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
    // Readable by user and group root, so that a set-group-id root can read it too.
    root_only_ = directory_ + "/root-only.cfg";
    const int fd = open(root_only_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
    ASSERT_GE(fd, 0);
    close(fd);
  }

  bool CanOpenRootOnlyFile() const {
    const int fd = open(root_only_.c_str(), O_RDONLY);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }

  // What must hold after the drop, whatever the set-up was.
  void CheckDropped(std::string& failures) const {
    const Credentials after = CurrentCredentials();
    Check(failures,
          after.real_uid == kUser && after.effective_uid == kUser && after.saved_uid == kUser,
          "user ids are not all the real one");
    Check(failures,
          after.real_gid == kGroup && after.effective_gid == kGroup && after.saved_gid == kGroup,
          "group ids are not all the real one");
    Check(failures, !after.has_capabilities, "capabilities remain");
    Check(failures, setresuid(-1, 0, -1) != 0, "user id 0 can be taken back");
    Check(failures, setresgid(-1, 0, -1) != 0, "group id 0 can be taken back");
    Check(failures, prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1, "no-new-privileges is not set");
    Check(failures, !CanOpenRootOnlyFile() && errno == EACCES, "a root-only file can be opened");
  }

  std::optional<testing::TempFolder> folder_;  // made when the test runs
  std::string directory_;
  std::string root_only_;
};

TEST_F(PrivilegeDropTest, EndsAsTheRealUserWithNothingMore) {
  // Each set-up is what the program finds when user 1000 starts such an install.
  const struct {
    const char* name;
    bool (*set_up)();
  } cases[] = {
      {"setuid and setgid root", testing::SetuidAndSetgidRoot},
      {"setgid root", testing::SetgidRoot},
      {"file capabilities", testing::FileCapabilities},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InChild([&](std::string& failures) {
                Check(failures, c.set_up(), "set-up failed");
                Check(failures, CanOpenRootOnlyFile(), "set-up cannot read the root-only file");
                DropPrivileges();
                CheckDropped(failures);
              }),
              "");
  }
}

}  // namespace
}  // namespace kelvane
