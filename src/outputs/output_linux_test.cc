// Tests for opening outputs: a setuid install looks at a user's path only with the user's
// rights, so that it answers only what the user could learn with `ls`.
#include "outputs/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/stop.h"
#include "testing/files.h"

namespace kelvane {
namespace {

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1000;

// What a run as user 1000 of a setuid-root install reports for `path`, from a child process
// that starts as the program would find itself.
std::string SetuidReportFor(const std::string& path) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string report = "opened";
    if (::setresgid(kGroup, 0, 0) != 0 || ::setresuid(kUser, 0, 0) != 0) {
      report = "set-up failed";
    } else {
      try {
        const OutputSpec chosen = ParseOutputSpec(path);  // while still privileged
        OpenOutput(chosen, 0x330);
      } catch (const RunStop& stop) {
        report = std::to_string(stop.status()) + " " + stop.report();
      }
    }
    (void)!::write(pipe_fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_fds[0]);
  ::waitpid(pid, nullptr, 0);
  return report;
}

TEST(OpenOutput, SetuidInstallAnswersForAHiddenPathAsTheUserWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting up a setuid child needs root";
  const testing::TempFolder folder;
  const std::string& hidden = folder.path();  // mode 700, root's own
  const std::string pipe = hidden + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  // A pipe that exists and a name that does not get the same answer: the user may not look.
  for (const std::string& path : {pipe, hidden + "/missing"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(SetuidReportFor(path),
              "1 ERROR: cannot open output \"" + path + "\": Permission denied");
  }
}

}  // namespace
}  // namespace kelvane
