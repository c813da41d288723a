// Runs the built kelvane as a child process for the black-box tests.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::testing {

// A user without privilege, for the tests of what such a user meets: nobody (65534) when the
// tests run as root, who may read anything; nothing when they run as a user already, whose
// own rights are what the test needs.
std::optional<uid_t> UnprivilegedUser();

// The child's environment is the test's own without MPU, BLASTER and KELVANE_OUTPUT, then
// `output` and `environment`. Its standard input is /dev/null; it inherits no other file.
struct ChildOptions {
  std::vector<std::string> arguments{};              // after the program's name
  std::string output{};                              // KELVANE_OUTPUT; empty: none
  std::map<std::string, std::string> environment{};  // in place of any of the same name
  std::string directory = ".";                       // the working directory
  int stdout_fd = -1;                                // -1: a pipe that the test reads
  int stderr_fd = -1;                                // likewise
  bool one_terminal = false;               // standard error joins standard output's pipe, in order
  int pipe_bytes = 0;                      // capacity of those pipes; 0: default
  std::optional<long> max_open_files{};    // RLIMIT_NOFILE
  std::optional<long> max_file_bytes{};    // RLIMIT_FSIZE
  std::optional<long> max_memory_bytes{};  // RLIMIT_AS
  std::vector<int> closed_fds{};           // of 0, 1, 2: closed at the start
  int stdin_fd = -1;                       // -1: /dev/null
  std::optional<uid_t> user{};  // run as this user id, with the same group id and no others
                                // (the built program then from a copy any user may run)
  std::vector<gid_t> groups{};  // with `user`: the supplementary groups it is in
  std::optional<long> max_realtime_priority{};  // RLIMIT_RTPRIO
  std::optional<long> max_realtime_us{};        // RLIMIT_RTTIME (ulimit -R)
  std::string program{};  // a copy of the built program to run; empty: the built one
};

struct ChildExit {
  bool exited = false;  // false when a signal ended it
  int status = -1;      // the exit status, or the number of that signal
  long max_rss_kib = 0;
};

struct ChildResult {
  int status = -1;  // the exit status, or 128 + the signal that ended the process
  std::string out;
  std::string err;
};

class Child {
 public:
  explicit Child(const ChildOptions& options);
  // A child still running is killed: a failed test must not hang on it.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  int out() const { return out_; }  // read ends of the pipes, or -1
  int err() const { return err_; }
  void Signal(int signal_number);
  void CloseOut();
  ChildExit Wait();
  // Reads the pipes still open to their ends, whichever has data first, then waits.
  ChildResult Finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// The path of the built program.
std::string BuiltProgram();

// Starts the program and runs it to the end.
ChildResult RunChild(const ChildOptions& options);

// Reads `fd` to its end.
std::string ReadAll(int fd);

// Reads `fd` until what was read holds `text`, or to its end; returns what was read.
std::string ReadUntil(int fd, const std::string& text);

// Waits until the process sleeps (in a write that waits, or an open that waits for a
// reader); false when it ended first.
bool AwaitSleeping(pid_t pid);

}  // namespace kelvane::testing
