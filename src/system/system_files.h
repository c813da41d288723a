// The file seam of a run (common/file_seam.h) filled by the system's own files.
#pragma once

#include "common/file_seam.h"

namespace kelvane {

// The files as the operating system holds them: FindFile, MayRead, LineReader and ByteFile.
// It holds nothing of its own, so one serves every run.
FileAccess& SystemFiles();

}  // namespace kelvane
