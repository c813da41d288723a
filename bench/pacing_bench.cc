// Measures the pacing of a device output: a sender writes bytes into a named pipe with a
// 10 ms pause after each, and this program reads them, timestamping each byte.
//
//   pacing_bench KELVANE [RUNS] [BYTES]
//
// For each round it measures the built program (KELVANE_OUTPUT naming the pipe) and, beside
// it, a plain sender that calls usleep(10000) after each byte. It prints the span from the
// first byte to the last against its minimum of (BYTES - 1) x 10 ms, the sender's CPU time
// (user + system) against its wall time, how far each gap between two bytes exceeds 10 ms
// (median and largest), the smallest gap, and the time from the start of the process to
// the first byte (kelvane pauses 10 ms before its ready check; the plain sender does not).
// Then the median of each figure over the rounds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The pause after each byte (milliseconds): KELVANE_BYTE_PAUSE, which the program run here
// reads too, else its default of 10. The plain sender sleeps as long.
const double kPauseMs = [] {
  const char* pause = std::getenv("KELVANE_BYTE_PAUSE");
  return pause != nullptr ? std::strtod(pause, nullptr) : 10.0;
}();

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double CpuMs(const rusage& usage) {
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

// The naive sender, run in the child.
[[noreturn]] void SendNaively(const std::string& fifo, int bytes) {
  int fd = open(fifo.c_str(), O_WRONLY);
  if (fd < 0) _exit(1);
  for (int i = 0; i < bytes; ++i) {
    unsigned char byte = static_cast<unsigned char>(i & 0x7F);
    if (write(fd, &byte, 1) != 1) _exit(1);
    usleep(static_cast<useconds_t>(kPauseMs * 1000));
  }
  _exit(0);
}

[[noreturn]] void RunKelvane(const std::string& kelvane, const std::string& fifo, int bytes) {
  std::string data;
  char hex[4];
  for (int i = 0; i < bytes; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", i & 0x7F);
    data += hex;
  }
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  setenv("KELVANE_OUTPUT", fifo.c_str(), 1);
  execl(kelvane.c_str(), kelvane.c_str(), data.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

struct Result {
  std::vector<double> late_us;  // each gap between two bytes beyond its 10 ms, sorted
  double span_ms = 0;
  double cpu_ms = 0;
  double wall_ms = 0;
  double first_byte_ms = 0;  // from fork to the first byte read
  int received = 0;
};

// Reads the pipe until its writer closes it. The reader polls without sleeping, so that its
// own wake-up latency stays out of the timestamps; it costs one processor while it runs.
std::vector<double> ReadStamps(const std::string& fifo) {
  int fd = open(fifo.c_str(), O_RDONLY);
  if (fd < 0) Fail("open fifo");
  fcntl(fd, F_SETFL, O_NONBLOCK);
  std::vector<double> stamps;
  unsigned char buffer[256];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      Fail("read fifo");
    }
    stamps.insert(stamps.end(), static_cast<size_t>(n), NowMs());
  }
  close(fd);
  return stamps;
}

// Starts the sender, reads and timestamps every byte, and collects the sender's usage.
Result Measure(const std::string& kelvane, const std::string& fifo, int bytes, bool naive) {
  const double start_ms = NowMs();
  pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    if (naive) SendNaively(fifo, bytes);
    RunKelvane(kelvane, fifo, bytes);
  }
  std::vector<double> stamps = ReadStamps(fifo);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) Fail("wait4");
  Result result;
  result.wall_ms = NowMs() - start_ms;
  result.cpu_ms = CpuMs(usage);
  result.received = static_cast<int>(stamps.size());
  if (!stamps.empty()) {
    result.span_ms = stamps.back() - stamps.front();
    result.first_byte_ms = stamps.front() - start_ms;
  }
  for (size_t i = 1; i < stamps.size(); ++i) {
    result.late_us.push_back((stamps[i] - stamps[i - 1] - kPauseMs) * 1e3);
  }
  std::sort(result.late_us.begin(), result.late_us.end());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "sender ended with status %d\n", status);
    std::exit(1);
  }
  return result;
}

// The figures of one round, in the order of the table's columns.
std::vector<double> Figures(const Result& result, int bytes) {
  const double minimum_ms = (bytes - 1) * kPauseMs;
  auto late = [&](double share) {
    return result.late_us.empty() ? 0.0
                                  : result.late_us[static_cast<size_t>(
                                        share * static_cast<double>(result.late_us.size() - 1))];
  };
  return {result.span_ms / minimum_ms,
          100.0 * result.cpu_ms / result.wall_ms,
          late(0.5),
          late(1.0),
          kPauseMs + late(0.0) / 1e3,
          result.first_byte_ms};
}

void PrintRow(const char* name, const char* round, const std::vector<double>& figures) {
  std::printf("%-8s %6s %9.5f %7.3f%% %10.1f %10.1f %10.4f %10.3f\n", name, round, figures[0],
              figures[1], figures[2], figures[3], figures[4], figures[5]);
}

std::vector<double> Medians(const std::vector<std::vector<double>>& rounds) {
  std::vector<double> medians;
  for (size_t column = 0; column < rounds.front().size(); ++column) {
    std::vector<double> values;
    for (const auto& round : rounds) values.push_back(round[column]);
    std::sort(values.begin(), values.end());
    medians.push_back(values[values.size() / 2]);
  }
  return medians;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KELVANE [RUNS] [BYTES]\n", argv[0]);
    return 2;
  }
  const std::string kelvane = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int bytes = argc > 3 ? std::max(2, std::atoi(argv[3])) : 200;

  char directory[] = "/tmp/kelvane-pacing-XXXXXX";
  if (mkdtemp(directory) == nullptr) Fail("mkdtemp");
  const std::string fifo = std::string(directory) + "/midi";
  if (mkfifo(fifo.c_str(), 0600) != 0) Fail("mkfifo");

  std::printf("%d bytes, minimum span %.0f ms, %d rounds\n", bytes, (bytes - 1) * kPauseMs, runs);
  std::printf("%-8s %6s %9s %8s %10s %10s %10s %10s\n", "sender", "round", "ratio", "cpu",
              "late med", "late max", "min gap", "1st byte");
  std::printf(
      "(late: how much a gap between two bytes exceeds %g ms, us; min gap and first "
      "byte after the start: ms)\n",
      kPauseMs);
  std::vector<std::vector<double>> plain;
  std::vector<std::vector<double>> kelvane_rounds;
  for (int run = 1; run <= runs; ++run) {
    const std::string round = std::to_string(run);
    plain.push_back(Figures(Measure(kelvane, fifo, bytes, true), bytes));
    PrintRow("usleep", round.c_str(), plain.back());
    kelvane_rounds.push_back(Figures(Measure(kelvane, fifo, bytes, false), bytes));
    PrintRow("kelvane", round.c_str(), kelvane_rounds.back());
  }
  PrintRow("usleep", "median", Medians(plain));
  PrintRow("kelvane", "median", Medians(kelvane_rounds));
  unlink(fifo.c_str());
  rmdir(directory);
  return 0;
}
