// Small helpers around POSIX file descriptors.
#pragma once

#include <string_view>

namespace kelvane {

// Writes all of `data`, retrying after EINTR and short writes.
// Returns 0 on success, else the errno of the failed write.
int WriteAll(int fd, std::string_view data);

// Same, but calls `on_interrupt` before each retry after EINTR; it may throw to give up (a
// user break while a console write waits for its reader).
int WriteAll(int fd, std::string_view data, void (*on_interrupt)());

// Owns one open file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  // Closes now; returns 0 or the errno of close().
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace kelvane
