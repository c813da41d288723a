// Device outputs.
#include "platform/device_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/stop.h"
#include "platform/user_break.h"

namespace kelvane {
namespace {

// A decimal number of one or more digits that makes up all of `text`.
std::optional<unsigned> DecimalNumber(std::string_view text) {
  unsigned value = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Opens `path` for writing; a named pipe waits here for its reader, and a user break ends
// the wait.
int OpenForWriting(const std::string& path) {
  for (;;) {
    CheckUserBreak();
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// No translation of bytes, no line discipline; the line speed stays as it was set.
int MakeRaw(int fd) {
  termios settings;
  if (tcgetattr(fd, &settings) != 0) return errno;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> AlsaRawMidiPath(std::string_view value) {
  constexpr std::string_view kPrefix = "hw:";
  if (!value.starts_with(kPrefix)) return std::nullopt;
  value.remove_prefix(kPrefix.size());
  const size_t comma = value.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::optional<unsigned> card = DecimalNumber(value.substr(0, comma));
  std::optional<unsigned> device = DecimalNumber(value.substr(comma + 1));
  if (!card || !device) return std::nullopt;
  return "/dev/snd/midiC" + std::to_string(*card) + "D" + std::to_string(*device);
}

bool IsDeviceFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 &&
         (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode));
}

DeviceOutput::DeviceOutput(const std::string& path) : path_(path), fd_(OpenForWriting(path)) {
  if (!fd_.valid()) throw OutputError("open", path_, errno);
  if (::isatty(fd_.get())) {
    if (int error = MakeRaw(fd_.get()); error != 0) throw OutputError("open", path_, error);
  }
}

void DeviceOutput::Put(uint8_t byte) {
  for (;;) {
    ssize_t written = ::write(fd_.get(), &byte, 1);
    if (written == 1) return;
    if (written < 0 && errno == EINTR) {
      CheckUserBreak();
      continue;
    }
    const int error = written < 0 ? errno : EIO;
    fd_.Close();
    throw OutputError("write", path_, error);
  }
}

void DeviceOutput::Finish() {
  if (int error = fd_.Close(); error != 0) throw OutputError("write", path_, error);
}

}  // namespace kelvane
