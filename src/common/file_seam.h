// The seam between the commands and the files they name: scripts found and read a line at a
// time, SysEx files read whole. The run state holds it; the system layer fills it
// (system/system_files.h), and a test may fill it otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// What a lookup that fails for another reason than "no such file" means.
enum class LookupFailure {
  kEndsTheRun,   // the run-time error report: a name that might name a file is no raw data
  kMeansNoFile,  // nothing found (a comment line that is looked up in case it names a file)
};

// What NotAScript says of a file that starts with MThd.
inline constexpr std::string_view kMidiFileKind = "a MIDI file";

// A script file, read a line at a time.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // What the file is when it is no script ("a MIDI file", "binary data"); called before the
  // first Next.
  virtual std::optional<std::string> NotAScript() = 0;
  // A regular file, which may be read again from its start (not a pipe or a terminal).
  virtual bool regular() const = 0;
  // The next line without its line end, or the next piece of a line too long to hold whole;
  // false at the end of the file.
  virtual bool Next(std::string& line) = 0;
  // Whether the line that Next gave goes on in the next one.
  virtual bool continues() const = 0;
  virtual void Close() = 0;
};

class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // The path of the file `name` names, found as the file system holds it (exactly, else
  // ignoring case); nothing when there is none.
  virtual std::optional<std::string> FindFile(const std::string& name,
                                              LookupFailure on_failure) = 0;
  // The file the first of `names` that names one finds, as FindFile finds it; nothing when
  // none does. A lookup may answer "no such file" from what it knows already.
  virtual std::optional<std::string> FindFirst(const std::vector<std::string>& names,
                                               LookupFailure on_failure) = 0;
  // True when this process may read the file at `path`.
  virtual bool MayRead(const std::string& path) = 0;
  // True when `name` names a folder (for the warning about an item that names one).
  virtual bool IsFolder(const std::string& name) = 0;
  // Opens the script at `path`; a failure ends the run with the run-time error report.
  virtual std::unique_ptr<LineSource> OpenScript(const std::string& path) = 0;
  // Every byte of the file at `path`, read once; nothing when it holds more than `limit`
  // bytes. A failure ends the run with the run-time error report.
  virtual std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path,
                                                        uint64_t limit) = 0;
};

}  // namespace kelvane
