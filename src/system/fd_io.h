// Small helpers around POSIX file descriptors. Every wait goes through WaitFor, so a stop
// signal ends it at once; no call here blocks outside it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

// Opens /dev/null onto each of the standard streams 0, 1 and 2 that is closed, so that no
// file the program opens later takes their place.
void FillStandardStreams();

// When a stop signal ends the writes and reads below.
enum class StopRule {
  kAnyStop,        // a stop that arrived before the call, or during one of its waits
  kOnlyDuringWait  // only one arriving while the call waits (a report is written after a break)
};

// Writes all of `data`, waiting whenever `fd` cannot take more. The flags of its open file
// are never changed: a file opened here is non-blocking, but a standard stream shares its open
// file with other programs (the shell, a pipeline's other members), so a blocking one is
// written only once WaitFor says it can take more, and no more than it then surely takes
// (PIPE_BUF on a pipe, 128 bytes on a terminal), so that a stop still ends a wait for a stalled
// reader; a socket is sent to with MSG_DONTWAIT. Returns 0 on success, EINTR when a stop signal
// ended it, else the errno of the failed write.
int WriteAll(int fd, std::string_view data, StopRule rule = StopRule::kAnyStop);

// How a write of a file is made so that it never waits outside WaitFor (see WriteAll).
struct WritePace {
  size_t piece = 0;     // a blocking file: the bytes it surely takes once WaitFor said it can
                        // take more; 0: it takes what comes and is not waited for
  bool socket = false;  // a blocking socket, sent to with MSG_DONTWAIT
};
WritePace PaceOf(int fd);
// WriteAll with the pace of `fd` looked at before (it stays for a standard stream).
int WritePaced(int fd, const WritePace& pace, std::string_view data, StopRule rule);

// Reads what is there, up to `size` bytes, waiting until there is something; never changes
// the flags of the open file. Returns the number of bytes (0 at the end of the file),
// or -1 with `error` set (EINTR for a stop).
ssize_t ReadSome(int fd, char* buffer, size_t size, int& error);

// Opens `path` with `flags` (O_WRONLY, O_CREAT...) and never blocks in open: a named pipe
// without a reader is waited for, 10 ms at a time. Returns the fd (in non-blocking mode),
// or -1 with errno set (EINTR for a stop).
int OpenForWriting(const std::string& path, int flags, mode_t mode = 0666);

// Opens the regular file `path` for reading, never waiting in open (a named pipe put in the
// file's place since it was looked up would wait for a writer), and leaves it non-blocking
// for ReadSome. Returns the fd, or -1 with errno set: ENXIO for anything but a regular file,
// EISDIR for a folder.
int OpenRegularFile(const std::string& path);

// Opens `path` for reading as a script: a regular file as OpenRegularFile does, or a named
// pipe or character device (/dev/stdin, /dev/fd/63). A named pipe is made blocking, its open
// file being this program's own, so that ReadSome waits in WaitFor for a writer that has not
// come yet instead of reading an end. Returns the fd, or -1 with errno set (EISDIR, ENXIO).
int OpenForReading(const std::string& path);

// Writes all of `data` at `offset` of the seekable file `fd`, leaving its position where it
// was. Returns 0 or the errno of the failed write.
int WriteAt(int fd, std::string_view data, uint64_t offset);

// Whether `path` names a file that takes its bytes as a stream (a named pipe, a socket),
// where nothing written can be written over.
bool IsStreamFile(const std::string& path);

// A descriptor of its own for the file on standard input (close-on-exec on POSIX; the
// program starts no child). Returns it, or -1 with errno set.
int DuplicateStandardInput();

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
