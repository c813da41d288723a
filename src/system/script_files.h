// Finding and reading script files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_seam.h"
#include "common/line_keeper.h"
#include "system/fd_io.h"

namespace kelvane {

// The path of the regular file (or link to one) that `name` names: the name itself when it
// exists as given, otherwise the first match in byte order when every path component
// (directories and file name) is compared ignoring ASCII case. Nothing when there is none.
// A folder that may be searched but not listed has no case-insensitive match; its exact
// names are still found. A link named like that whose target is missing or loops is a
// failure of that entry. A failure other than "no such file" (too many open files, no
// permission to search a folder, a broken link) is handled as `on_failure` says; the report
// names `name`, or the broken link as found. Each directory is read once for the run.
std::optional<std::string> FindFile(const std::string& name,
                                    LookupFailure on_failure = LookupFailure::kEndsTheRun);

// The first of `names` that FindFile finds. Where the folders' listings are read (POSIX),
// a name that the listing of its folder lacks, in any case, costs no call of its own: one look
// at the folder tells that the listing still holds (unchanged, and not so fresh that a change
// in the same tick could be missing from it), for every name in that folder.
std::optional<std::string> FindFirstOf(const std::vector<std::string>& names,
                                       LookupFailure on_failure = LookupFailure::kEndsTheRun);

// True when this process may read the file at `path` (by its permissions; the open decides).
bool MayRead(const std::string& path);

// How much of a script's start is looked at for the bytes no script holds.
inline constexpr size_t kScriptCheckBytes = 4096;

// Reads a script file a line at a time. A carriage return, a line feed, or the pair CR LF
// ends a line; a Ctrl-Z byte ends the file. A line past kLineHeadBytes keeps what
// LineKeeper keeps. A failure to open, read or close ends the run
// with the run-time error report for the system's error number.
class LineReader final : public LineSource {
 public:
  explicit LineReader(const std::string& path);

  // What the file is when it is no script, judged on what the first read brings, so that
  // a script still streams in bounded memory: "a MIDI file" (it starts with MThd), "binary
  // data" (an ELF program, or a NUL byte among its first kScriptCheckBytes); nothing for a
  // script. Called before the first Next.
  std::optional<std::string> NotAScript() override;
  // A regular file, which may be read again from its start (not a pipe or a terminal).
  bool regular() const override { return regular_; }

  // The next line without its line end, or the next piece of a line of raw data that has
  // kept kLinePieceBytes (LineKeeper::MayHandOn), so that no line is held whole; false at
  // the end of the file.
  bool Next(std::string& line) override;
  // Whether the line that Next gave goes on in the next one.
  bool continues() const override { return continues_; }
  void Close() override;

 private:
  bool Fill();  // false at the physical end of the file

  std::string path_;
  UniqueFd fd_;
  std::string buffer_;
  size_t position_ = 0;
  bool ended_ = false;
  bool after_carriage_return_ = false;
  bool regular_ = false;
  bool continues_ = false;  // the line given last goes on
  LineKeeper keeper_;       // of the line being read
};

}  // namespace kelvane
