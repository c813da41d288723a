// Child processes of the built program for the black-box tests.
#include "testing/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "testing/files.h"

extern char** environ;

namespace kelvane::testing {
namespace {

// The test's own environment without the variables the program reads, then the options'.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  std::map<std::string, std::string> extra = options.environment;
  if (!options.output.empty()) extra["KELVANE_OUTPUT"] = options.output;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    if (name == "MPU" || name == "BLASTER" || name == "KELVANE_OUTPUT" || extra.contains(name)) {
      continue;
    }
    environment.emplace_back(text);
  }
  for (const auto& [name, value] : extra) environment.push_back(name + "=" + value);
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The fd that one of the child's standard streams gets: `given`, or the write end of a new
// pipe of `pipe_bytes` capacity whose read end the test keeps.
int StreamFd(int given, int pipe_bytes, int& read_end, int& write_end) {
  if (given >= 0) return given;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::system_category(), "pipe");
  if (pipe_bytes > 0) ::fcntl(ends[0], F_SETPIPE_SZ, pipe_bytes);
  read_end = ends[0];
  write_end = ends[1];
  return ends[1];
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void ExecChild(const ChildOptions& options, int stdout_fd, int stderr_fd, char** argv,
                            char** envp) {
  // The program must ignore SIGPIPE itself, so it starts from the default.
  ::signal(SIGPIPE, SIG_DFL);
  // Every stream goes above 2 first: when the test runs with fd 0 closed, /dev/null or a
  // pipe may sit on a number that another stream is to take.
  int streams[3] = {options.stdin_fd >= 0 ? options.stdin_fd : ::open("/dev/null", O_RDONLY),
                    stdout_fd, stderr_fd};
  for (int& fd : streams) {
    fd = ::fcntl(fd, F_DUPFD, 3);
    if (fd < 0) ::_exit(126);
  }
  for (int number = 0; number < 3; ++number) {
    if (::dup2(streams[number], number) < 0) ::_exit(126);
  }
  ::close_range(3, ~0U, 0);  // nothing of the test's leaks into the program
  for (int fd : options.closed_fds) ::close(fd);
  if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
  const std::pair<int, const std::optional<long>&> limits[] = {
      {RLIMIT_NOFILE, options.max_open_files},
      {RLIMIT_FSIZE, options.max_file_bytes},
      {RLIMIT_AS, options.max_memory_bytes},
      {RLIMIT_RTPRIO, options.max_realtime_priority},
      {RLIMIT_RTTIME, options.max_realtime_us}};
  for (const auto& [resource, value] : limits) {
    if (!value) continue;
    const rlimit limit{static_cast<rlim_t>(*value), static_cast<rlim_t>(*value)};
    if (::setrlimit(resource, &limit) != 0) ::_exit(126);
  }
  if (options.user) {
    if (::setgroups(options.groups.size(), options.groups.data()) != 0 ||
        ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0) {
      ::_exit(126);
    }
  }
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// Reads both fds to their ends, whichever has data first, into `out` and `err`; each is
// closed and set to -1 at its end, and -1 stands for none.
void ReadToEnds(int& out_fd, int& err_fd, std::string& out, std::string& err) {
  int* fds[2] = {&out_fd, &err_fd};
  std::string* texts[2] = {&out, &err};
  pollfd waits[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  char buffer[65536];
  while (waits[0].fd >= 0 || waits[1].fd >= 0) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (waits[i].fd < 0 || waits[i].revents == 0) continue;
      const ssize_t got = ::read(waits[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(waits[i].fd);
        waits[i].fd = -1;
        *fds[i] = -1;
      }
    }
  }
}

// The built program where any user may run it. The build folder may lie below one that only
// its owner may enter (a clone in /root), so a run as another user starts a copy of it in a
// folder of its own among the system's temporary files, made once per test process and
// removed at its end.
const std::string& ProgramAnyUserMayRun() {
  struct Copy {
    Copy() {
      char name[] = "/tmp/kelvane_program_XXXXXX";
      if (::mkdtemp(name) == nullptr || ::chmod(name, 0755) != 0) {
        throw std::system_error(errno, std::generic_category(), "a folder for the program");
      }
      folder = name;
      path = folder + "/kelvane";
      std::filesystem::copy_file(BuiltProgram(), path);
      std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
    ~Copy() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::string path;
  };
  static const Copy copy;
  return copy.path;
}

}  // namespace

Child::Child(const ChildOptions& options) {
  const bool built = options.program.empty() || options.program == BuiltProgram();
  const std::string program = !built         ? options.program
                              : options.user ? ProgramAnyUserMayRun()
                                             : BuiltProgram();
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env_texts = ChildEnvironment(options);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);
  int out_write = -1;
  int err_write = -1;
  const int stdout_fd = StreamFd(options.stdout_fd, options.pipe_bytes, out_, out_write);
  const int stderr_fd = options.one_terminal
                            ? stdout_fd
                            : StreamFd(options.stderr_fd, options.pipe_bytes, err_, err_write);
  pid_ = ::fork();
  if (pid_ == 0) ExecChild(options, stdout_fd, stderr_fd, argv.data(), envp.data());
  const int fork_error = errno;
  if (out_write >= 0) ::close(out_write);
  if (err_write >= 0) ::close(err_write);
  if (pid_ < 0) throw std::system_error(fork_error, std::system_category(), "fork");
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void Child::Signal(int signal_number) {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

void Child::CloseOut() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

ChildExit Child::Wait() {
  ChildExit result;
  if (pid_ <= 0) return result;
  int wait_status = 0;
  rusage usage{};
  pid_t got;
  while ((got = ::wait4(pid_, &wait_status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (got != pid_) return result;
  pid_ = -1;
  result.exited = WIFEXITED(wait_status);
  result.status = result.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

ChildResult Child::Finish() {
  ChildResult result;
  ReadToEnds(out_, err_, result.out, result.err);
  const ChildExit exit = Wait();
  if (exit.exited) {
    result.status = exit.status;
  } else if (exit.status > 0) {
    result.status = 128 + exit.status;
  }
  return result;
}

std::string BuiltProgram() { return KELVANE_BINARY; }

std::optional<uid_t> UnprivilegedUser() {
  if (::geteuid() != 0) return std::nullopt;
  return 65534;
}

ChildResult RunChild(const ChildOptions& options) { return Child(options).Finish(); }

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

std::string ReadUntil(int fd, const std::string& text) {
  std::string read;
  char buffer[256];
  while (read.find(text) == std::string::npos) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    read.append(buffer, static_cast<size_t>(got));
  }
  return read;
}

bool AwaitSleeping(pid_t pid) {
  while (true) {
    // The state letter of /proc/PID/stat: R running, S sleeping, Z ended...
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t at = stat.rfind(')') + 2;
    const char state = at < stat.size() ? stat[at] : '?';
    if (state == 'Z') return false;
    if (state == 'S') return true;
    ::usleep(1000);
  }
}

}  // namespace kelvane::testing
