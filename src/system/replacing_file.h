// A file written under a temporary name and put in the place of the name it is for only when
// it is complete, so that the name keeps the file it had until then.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "system/fd_io.h"

namespace kelvane {

// The temporary file is made in the folder of the file it replaces (through a symbolic link,
// the file the link leads to), with that file's permissions or, for a new name, those a new
// file gets; it is renamed over the name by Close. Until then the name has its old file: a
// run that reads it reads it as it was, and a crash leaves it whole. Where there can be no
// temporary file (a named pipe or device, a file that may not be written, a folder that takes
// no new file), the named file itself is truncated and written, as OpenForWriting opens it.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Closes as Close does, if that was not done.
  ~ReplacingFile();

  // Returns 0, or the errno of the failure (EINTR for a stop while a named pipe waits for its
  // reader). The file is non-blocking, for WriteAll.
  int Open(const std::string& path);
  int fd() const { return fd_.get(); }
  bool is_open() const { return fd_.valid(); }
  // Closes the file and renames it over the name. Returns 0, or the errno of the first
  // failure; the name then keeps its old file and the temporary file is removed.
  int Close();

 private:
  bool OpenTemporary(const std::string& target, std::optional<mode_t> old_mode);

  UniqueFd fd_;
  std::string target_;     // the name that the file replaces
  std::string temporary_;  // empty when the file is written in place
};

}  // namespace kelvane
