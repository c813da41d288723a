// Child-process runner for the black-box tests.
#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kelvane::testing {
namespace {

// Reads both pipes to their ends, whichever has data first.
void Drain(int out_fd, int err_fd, ProgramResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[4096];
  // One loop serves both pipes, because a child blocked on a full pipe that nobody reads would
  // never close the other one.
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not only POLLIN: a pipe whose writers are gone may report just POLLHUP,
      // and it takes the read that returns 0 to retire it.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ProgramResult RunKelvaneProgram(const std::vector<std::string>& arguments,
                                const ProgramOptions& options) {
  std::vector<std::string> argv_text{KELVANE_BINARY};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  // The pointers lead into argv_text, so it must be complete before the first is taken: a later
  // insertion could move the strings.
  std::vector<char*> argv;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (const auto& [name, value] : options.environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    int null_fd = ::open("/dev/null", O_RDONLY);
    // With descriptor 0 free, open returns 0 itself, which must then stay open.
    if (null_fd > 0) {
      ::dup2(null_fd, 0);
      ::close(null_fd);
    }
    ::close_range(3, ~0U, 0);  // nothing of the test runner's leaks into the program
    if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
    // Only 0, 1 and 2 are open by now, so a limit of 3 leaves the program no descriptor to open.
    if (options.max_open_files) {
      rlimit limit{static_cast<rlim_t>(*options.max_open_files),
                   static_cast<rlim_t>(*options.max_open_files)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramResult result;
  // Draining comes before waitpid, as a child with more output than a pipe holds cannot exit until
  // it is read. The ends come only because the parent has closed its own write ends.
  Drain(out_pipe[0], err_pipe[0], result);
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  // A child killed by SIGKILL, signal 9, gives 137.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

}  // namespace kelvane::testing
