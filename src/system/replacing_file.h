// A file written under a temporary name and put in the place of the name it is for only when
// it is complete, so that the name keeps the file it had until then.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "system/fd_io.h"
#include "system/old_content.h"

namespace kelvane {

// The temporary file is made in the folder of the file it replaces (through a symbolic link,
// the file the link leads to), readable by its owner alone until it is complete; at Close it
// is given the old file's permissions (for a new name, those a new file gets), and renamed
// over the name. Where the system makes files without a name (UnnamedFile), it has none
// until Close: the folder stays as it was while the file is written (its listing, which the
// script lookup keeps, stays trusted), and a run killed meanwhile leaves no file behind. Until then
// the name has its old file: a run that reads it reads it as it was, and a crash leaves it whole.
// The replacement keeps the old file's group where the writer may give it that group, and its owner
// where the writer is root.
//
// A file that a replacement would change for others is written in place instead: one with
// further hard links, one the writer does not own (unless root), one whose group the writer
// may not give. So is anything where there can be no temporary file: a named pipe or device,
// a file that may not be written, a folder that takes no new file, a name too long for the
// temporary one. A regular file written in place keeps its old content first (OldContent,
// up to `old_content_limit` bytes), so that an item that names it is sent as it was. And
// where the rename at Close fails (a bind-mounted file, a sticky folder), the content is
// written in place then: nothing is lost. So it is where an unnamed file can be given no
// name at Close (a folder that has since become full or closed to new files).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Closes as Close does, if that was not done.
  ~ReplacingFile();

  // Returns 0, or the errno of the failure (EINTR for a stop while a named pipe waits for its
  // reader). The file is non-blocking, for WriteAll.
  int Open(const std::string& path, uint64_t old_content_limit = 0);
  int fd() const { return fd_.get(); }
  bool is_open() const { return fd_.valid(); }
  // Closes the file and renames it over the name, or writes it in place where the rename
  // fails. Returns 0, or the errno of the first failure; the name then keeps its old file and
  // the temporary file is removed, unless the name's file was already changed: then a named
  // temporary file stays, holding everything. (An unnamed one cannot stay; room for its
  // content is taken before the name's file is changed, so that only an I/O error in the
  // copy loses it.)
  int Close();
  // After Close: the errno of a rename (or of the naming of an unnamed file) that failed, the
  // content then written in place; 0 when there was none.
  int rename_error() const { return rename_error_; }

 private:
  bool OpenTemporary(const std::string& target, const struct stat* old);
  bool TakeTemporary(UniqueFd fd, const std::string& target, const struct stat* old,
                     const std::string& name);
  int OpenInPlace(const std::string& path, uint64_t old_content_limit);
  int NameTemporary();
  int WriteInPlace();

  UniqueFd fd_;
  std::string target_;     // the name that the file replaces
  std::string temporary_;  // the temporary file's name; empty: in place, or none yet
  bool unnamed_ = false;   // a temporary file that has no name until Close
  mode_t final_mode_ = 0;  // the temporary file's permissions once it is complete
  int rename_error_ = 0;
  std::unique_ptr<OldContent> old_content_;  // of a file written in place
};

}  // namespace kelvane
