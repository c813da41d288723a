// Forked children with the ids and capabilities an install leaves.
#include "testing/privileged_child.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/stop.h"

namespace kelvane::testing {

// Runs a test body in a forked child, so that the ids and capabilities it gives up stay given up
// there and the test process keeps its own. Failures come back as text through a pipe. The set-up
// functions below change the calling process itself, and so belong inside such a body.
std::string InChild(const std::function<void(std::string& failures)>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string failures;
    try {
      body(failures);
    } catch (const RunStop& stop) {
      failures += "stopped: " + stop.report() + "\n";
    }
    (void)!write(pipe_fds[1], failures.data(), failures.size());
    // Leaves without the exit handlers and stream flushing inherited from the test process.
    _exit(0);
  }
  // While the parent held a write end too, its read would never see the end of the pipe.
  close(pipe_fds[1]);
  std::string failures;
  char buffer[256];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    failures.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  // Waited for only after the pipe is drained: a child with more text than the pipe holds would
  // otherwise block in write for ever.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "the child did not end well\n";
  return failures;
}

void Check(std::string& failures, bool ok, const std::string& what) {
  if (!ok) failures += what + "\n";
}

namespace {

bool RaiseCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  data[0].permitted = data[0].effective =
      (1u << CAP_SYS_RAWIO) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_SYS_NICE);
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

// The real ids become the user's; the effective and saved ones stay root's.
bool SetuidAndSetgidRoot() { return setresgid(kGroup, 0, 0) == 0 && setresuid(kUser, 0, 0) == 0; }

bool SetgidRoot() { return setresgid(kGroup, 0, 0) == 0 && setresuid(kUser, kUser, kUser) == 0; }

bool FileCapabilities() {
  // Leaving root clears the permitted capabilities unless KEEPCAPS is set first, and the effective
  // ones even so, hence the raise at the end. The group goes before the user, since changing it
  // needs root's privilege.
  return prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) == 0 && setresgid(kGroup, kGroup, kGroup) == 0 &&
         setresuid(kUser, kUser, kUser) == 0 && RaiseCapabilities();
}

bool PlainUser() {
  return setresgid(kGroup, kGroup, kGroup) == 0 && setresuid(kUser, kUser, kUser) == 0;
}

}  // namespace kelvane::testing
