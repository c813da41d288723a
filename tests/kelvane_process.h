// Runs the built kelvane as a child process for the black-box tests of outputs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvane::testing {

struct Finished {
  int status;  // the exit status, or 128 + the signal that ended the process
  std::string out;
  std::string err;
};

// One run of the program with KELVANE_OUTPUT set to `output` (MPU and BLASTER unset), in
// the folder `directory`, with standard input from /dev/null.
class KelvaneProcess {
 public:
  // With `piped_output`, standard output is a pipe of `pipe_bytes` capacity that the test
  // reads through OutFd(); otherwise it is kept in a file and returned by Wait().
  KelvaneProcess(const std::vector<std::string>& arguments, const std::string& output,
                 const std::string& directory, bool piped_output = false, int pipe_bytes = 0);
  ~KelvaneProcess();
  KelvaneProcess(const KelvaneProcess&) = delete;
  KelvaneProcess& operator=(const KelvaneProcess&) = delete;

  int OutFd() const { return out_read_fd_; }
  void Signal(int signal_number);
  // Waits for the end; `out` holds what the test had not read of a piped standard output,
  // unless `read_rest` is false and the pipe is left as it is.
  Finished Wait(bool read_rest = true);

 private:
  pid_t pid_ = -1;
  int out_read_fd_ = -1;
  std::string out_path_;
  std::string err_path_;
};

// Starts the program and waits for its end.
Finished RunKelvane(const std::vector<std::string>& arguments, const std::string& output,
                    const std::string& directory);

// A fresh folder under the test's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace kelvane::testing
