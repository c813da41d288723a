// Files made in a folder without a name and named only once they are complete, where the
// system makes such files: the folder does not change while they are written, so that its
// listing stays trusted, and a run killed meanwhile leaves nothing behind.
#pragma once

#include <string>

namespace kelvane {

// A new regular file in `folder`, open for reading and writing (non-blocking, closed on
// exec), with the permissions `mode`, that no name leads to. Returns the fd, or -1 with errno
// set where there can be none (another system, a file system that makes none, a folder that
// takes no new file) or it could not be named later (no /proc): a named file is made then.
int OpenUnnamedFile(const std::string& folder, unsigned mode);

// Gives the unnamed file `fd` the name `path`, in the folder it was made in. Returns 0 or the
// errno of the failure (EEXIST for a name that is taken): the file is then still unnamed.
int NameUnnamedFile(int fd, const std::string& path);

}  // namespace kelvane
