// Reading script files a line at a time, the same on every system.
#include "system/script_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/stop.h"
#include "system/wait.h"

namespace kelvane {
namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

}  // namespace

LineReader::LineReader(const std::string& path) : path_(path) {
  // It stays non-blocking: a read that would wait (a file of a kernel interface or of a
  // network file system) waits in WaitFor, where a break ends it.
  // A pipe or device only by a path, as the lookup takes one: a file swapped for a pipe
  // after its lookup must not wait for a writer that never comes.
  const bool by_path = path.find('/') != std::string::npos;
  fd_ = UniqueFd(by_path ? OpenForReading(path) : OpenRegularFile(path));
  if (!fd_.valid()) throw SystemError(errno, path_);
  struct stat info;
  regular_ = ::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> LineReader::NotAScript() {
  if (!Fill()) {
    ended_ = true;
    return std::nullopt;
  }
  const std::string_view head = std::string_view(buffer_).substr(0, kScriptCheckBytes);
  if (head.starts_with("MThd")) return std::string(kMidiFileKind);
  if (head.starts_with("\x7F"
                       "ELF") ||
      head.find('\0') != std::string_view::npos) {
    return "binary data";
  }
  return std::nullopt;
}

bool LineReader::Fill() {
  buffer_.resize(kReadChunkBytes);
  int error = 0;
  const ssize_t got = ReadSome(fd_.get(), buffer_.data(), buffer_.size(), error);
  if (got < 0) {
    buffer_.clear();
    position_ = 0;
    ThrowFailureOrBreak(error, SystemError(error, path_));
  }
  buffer_.resize(static_cast<size_t>(got));
  position_ = 0;
  return got > 0;
}

// Past kLineHeadBytes a line is read on in pieces, and keeps what LineKeeper keeps.
bool LineReader::Next(std::string& line) {
  CheckUserBreak();  // once for every line, and for every piece of a long one
  line.clear();
  // A piece given goes on: the line has characters already.
  bool any = continues_;  // the line holds at least one character
  if (!continues_) keeper_ = LineKeeper();
  continues_ = false;
  while (!ended_) {
    if (line.size() >= kLinePieceBytes && keeper_.MayHandOn()) {
      continues_ = true;
      return true;
    }
    if (position_ == buffer_.size()) {
      if (any) CheckUserBreak();  // a long line is no longer than its reads
      if (!Fill()) {
        ended_ = true;
        break;
      }
    }
    const char c = buffer_[position_++];
    if (after_carriage_return_) {
      after_carriage_return_ = false;
      if (c == '\n') continue;  // the LF of a CR LF pair
    }
    if (c == kCtrlZ) {
      ended_ = true;
      break;
    }
    if (c == '\r' || c == '\n') {
      after_carriage_return_ = c == '\r';
      return true;
    }
    any = true;
    keeper_.Add(c, line);
  }
  return any;
}

void LineReader::Close() {
  if (int error = fd_.Close(); error != 0) throw SystemError(error, path_);
}

}  // namespace kelvane
