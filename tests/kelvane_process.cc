// Child processes of the built program for the black-box tests.
#include "kelvane_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Starts the built program in a given folder and collects its output and exit status. The
// constructor prepares arguments, environment and descriptors, then forks; the child redirects its
// standard streams and execs. Wait() drains a piped standard output, reaps the child and reads the
// output files back, while the destructor kills a child nobody waited for. Signal() belongs before
// Wait(), which forgets the process number.
extern char** environ;

namespace kelvane::testing {
namespace {

// Filters the test's own environment, so that output settings in the caller's shell cannot reach
// the child beside the one added here.
std::vector<std::string> ChildEnvironment(const std::string& output) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    if (text.starts_with("MPU=") || text.starts_with("BLASTER=") ||
        text.starts_with("KELVANE_OUTPUT=")) {
      continue;
    }
    variables.emplace_back(text);
  }
  variables.push_back("KELVANE_OUTPUT=" + output);
  return variables;
}

// The pointers lead into `texts`, which must outlive them unchanged; the null ends the list for
// execve().
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string FileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void StartChild(const char* directory, int out_fd, int err_fd, char** argv,
                             char** envp) {
  int null_fd = ::open("/dev/null", O_RDONLY);
  // dup2() leaves its copies without close-on-exec, so streams 0 to 2 survive the exec while the
  // originals opened with O_CLOEXEC close.
  if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0 ||
      ::chdir(directory) != 0) {
    // _exit() runs none of the exit handlers inherited from the test. 126 means the setup failed,
    // 127 that the exec did.
    _exit(126);
  }
  ::execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

KelvaneProcess::KelvaneProcess(const std::vector<std::string>& arguments, const std::string& output,
                               const std::string& directory, bool piped_output, int pipe_bytes)
    : out_path_(directory + "/.stdout"), err_path_(directory + "/.stderr") {
  std::vector<std::string> argv_texts{KELVANE_BINARY};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  // Built before the fork, since the child may not safely allocate memory.
  std::vector<std::string> env_texts = ChildEnvironment(output);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);

  int out_fd = -1;
  if (piped_output) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (pipe_bytes > 0) ::fcntl(ends[0], F_SETPIPE_SZ, pipe_bytes);
    out_read_fd_ = ends[0];
    out_fd = ends[1];
  } else {
    out_fd = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  const int err_fd = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out_fd < 0 || err_fd < 0) throw std::runtime_error("output files");
  pid_ = ::fork();
  if (pid_ == 0) StartChild(directory.c_str(), out_fd, err_fd, argv.data(), envp.data());
  ::close(out_fd);
  ::close(err_fd);
  if (pid_ < 0) throw std::runtime_error("fork");
}

KelvaneProcess::~KelvaneProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_read_fd_ >= 0) ::close(out_read_fd_);
}

void KelvaneProcess::Signal(int signal_number) { ::kill(pid_, signal_number); }

Finished KelvaneProcess::Wait(bool read_rest) {
  Finished finished{};
  if (out_read_fd_ >= 0 && read_rest) {
    char buffer[4096];
    // Reading comes before waitpid(), or a child blocked on a full pipe would never end. End of
    // file needs every write end closed, the constructor's own included.
    for (ssize_t n; (n = ::read(out_read_fd_, buffer, sizeof buffer)) > 0;) {
      finished.out.append(buffer, static_cast<size_t>(n));
    }
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Keeps the destructor from signalling a number that may by now belong to another process.
  pid_ = -1;
  // Exit status 3 stays 3; an end by SIGKILL (9) gives 137.
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (out_read_fd_ < 0) finished.out = FileContent(out_path_);
  finished.err = FileContent(err_path_);
  return finished;
}

Finished RunKelvane(const std::vector<std::string>& arguments, const std::string& output,
                    const std::string& directory) {
  return KelvaneProcess(arguments, output, directory).Wait();
}

TempFolder::TempFolder() {
  // mkdtemp() replaces the six X's in place.
  std::string pattern = ::testing::TempDir() + "kelvane_outputs_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code, remove_all() reports a failed removal without throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelvane::testing
