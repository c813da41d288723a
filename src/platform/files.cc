// Script file lookup (with case folding for names typed in any case) and line reading.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/stop.h"
#include "common/text.h"

namespace kelvane {
namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entries of `directory` that equal `name` ignoring case, in byte order.
std::vector<std::string> MatchingEntries(const std::string& directory, const std::string& name) {
  std::vector<std::string> matches;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return matches;
  while (const dirent* entry = ::readdir(dir)) {
    std::string entry_name = entry->d_name;
    if (EqualsIgnoringCase(entry_name, name)) matches.push_back(std::move(entry_name));
  }
  ::closedir(dir);
  std::sort(matches.begin(), matches.end());
  return matches;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Walks the path one component at a time; directories lead on, the last component must be a
// regular file.
std::optional<std::string> FindIgnoringCase(const std::string& name) {
  const std::vector<std::string> components = SplitPath(name);
  if (components.empty()) return std::nullopt;
  std::string found = name[0] == '/' ? "/" : "";
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const std::string& component = components[i];
    std::optional<std::string> next;
    if (component == "." || component == "..") {
      next = Join(found, component);
    } else {
      for (const std::string& entry : MatchingEntries(found, component)) {
        std::string candidate = Join(found, entry);
        if (last ? IsRegularFile(candidate) : IsDirectory(candidate)) {
          next = std::move(candidate);
          break;
        }
      }
    }
    if (!next) return std::nullopt;
    found = std::move(*next);
  }
  if (!IsRegularFile(found)) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::string> FindFile(const std::string& name) {
  // No file's name holds a NUL byte; the system calls would see only the text before it.
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (IsRegularFile(name)) return name;
  return FindIgnoringCase(name);
}

LineReader::LineReader(const std::string& path) : path_(path) {
  // Without waiting: a FIFO put in the file's place since its lookup would wait for a writer.
  fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd_.valid()) throw SystemError(errno, path_);
  struct stat info;
  if (::fstat(fd_.get(), &info) != 0) throw SystemError(errno, path_);
  if (!S_ISREG(info.st_mode)) throw SystemError(S_ISDIR(info.st_mode) ? EISDIR : ENXIO, path_);
  if (::fcntl(fd_.get(), F_SETFL, 0) != 0) throw SystemError(errno, path_);  // blocking again
}

bool LineReader::Fill() {
  buffer_.resize(kReadChunkBytes);
  while (true) {
    ssize_t got = ::read(fd_.get(), buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SystemError(errno, path_);
    buffer_.resize(static_cast<size_t>(got));
    position_ = 0;
    return got > 0;
  }
}

bool LineReader::Next(std::string& line) {
  line.clear();
  bool any = false;  // the line holds at least one character
  while (!ended_) {
    if (position_ == buffer_.size() && !Fill()) {
      ended_ = true;
      break;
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
    line.push_back(c);
    any = true;
  }
  return any;
}

void LineReader::Close() {
  if (int error = fd_.Close(); error != 0) throw SystemError(error, path_);
}

}  // namespace kelvane
