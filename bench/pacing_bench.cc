// Measures the pacing of a device output: a sender writes bytes into a named pipe with a
// 10 ms pause after each, and this program reads them, timestamping each byte.
//
//   pacing_bench KELVANE [RUNS] [BYTES] [quiet|loaded|both]
//
// For each round it measures the built program (KELVANE_OUTPUT naming the pipe) at the
// real-time priority it asks for (granted to root, and to users with an rtprio limit), the
// same at normal priority (KELVANE_REALTIME=0), and, beside them, a plain sender that calls
// usleep(10000) after each byte. It prints the span from the first byte to the last
// against its minimum of (BYTES - 1) x 10 ms, the sender's CPU time (user + system) against
// its wall time, how far each gap between two bytes exceeds 10 ms (median, 99th percentile
// and largest), the smallest gap, and the time from the start of the process to the first
// byte (kelvane pauses 10 ms before its ready check; the plain sender does not). Then the
// median of each figure over the rounds.
//
// Quiet rounds run on the machine as it is; loaded rounds with one busy loop on every
// processor, the reader at real-time priority where it may have it (so that its stamps
// show the sender, not its own turn), the senders at normal priority unless they ask.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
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

[[noreturn]] void RunKelvane(const std::string& kelvane, const std::string& fifo, int bytes,
                             bool real_time) {
  std::string data;
  char hex[4];
  for (int i = 0; i < bytes; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", i & 0x7F);
    data += hex;
  }
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  setenv("KELVANE_OUTPUT", fifo.c_str(), 1);
  setenv("KELVANE_REALTIME", real_time ? "1" : "0", 1);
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
// At real-time priority it blocks in each read instead: a real-time task that never sleeps
// is throttled by the kernel for tens of milliseconds a second, where a sleeping one is
// woken before any busy loop runs.
bool reader_blocks = false;

std::vector<double> ReadStamps(const std::string& fifo) {
  int fd = open(fifo.c_str(), O_RDONLY);
  if (fd < 0) Fail("open fifo");
  if (!reader_blocks) fcntl(fd, F_SETFL, O_NONBLOCK);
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
enum class Sender { kPlain, kKelvaneRealTime, kKelvaneNormal };

Result Measure(const std::string& kelvane, const std::string& fifo, int bytes, Sender sender) {
  const double start_ms = NowMs();
  pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    if (sender == Sender::kPlain) SendNaively(fifo, bytes);
    RunKelvane(kelvane, fifo, bytes, sender == Sender::kKelvaneRealTime);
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
          late(0.99),
          late(1.0),
          kPauseMs + late(0.0) / 1e3,
          result.first_byte_ms};
}

void PrintRow(const char* name, const char* round, const std::vector<double>& figures) {
  std::printf("%-11s %6s %9.5f %7.3f%% %9.1f %9.1f %9.1f %9.4f %9.3f\n", name, round, figures[0],
              figures[1], figures[2], figures[3], figures[4], figures[5], figures[6]);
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

// One busy loop per processor, at normal priority; returns their process ids.
std::vector<pid_t> StartBusyLoops() {
  std::vector<pid_t> loops;
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  for (long i = 0; i < processors; ++i) {
    const pid_t pid = fork();
    if (pid < 0) Fail("fork");
    if (pid == 0) {
      for (;;) asm volatile("" ::: "memory");
    }
    loops.push_back(pid);
  }
  return loops;
}

void StopBusyLoops(const std::vector<pid_t>& loops) {
  for (pid_t pid : loops) kill(pid, SIGKILL);
  for (pid_t pid : loops) waitpid(pid, nullptr, 0);
}

// The reader at real-time priority; the senders it starts do not inherit it.
bool RaiseReader() {
  const sched_param parameters{.sched_priority = 60};
  return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameters) == 0;
}

void LowerReader() {
  const sched_param parameters{.sched_priority = 0};
  sched_setscheduler(0, SCHED_OTHER, &parameters);
}

void MeasureRounds(const std::string& kelvane, const std::string& fifo, int runs, int bytes,
                   const char* mode) {
  struct Row {
    const char* name;
    Sender sender;
    std::vector<std::vector<double>> rounds;
  };
  Row rows[] = {{"usleep", Sender::kPlain, {}},
                {"kelvane-rt", Sender::kKelvaneRealTime, {}},
                {"kelvane", Sender::kKelvaneNormal, {}}};
  std::printf("-- %s\n", mode);
  for (int run = 1; run <= runs; ++run) {
    const std::string round = std::to_string(run);
    for (Row& row : rows) {
      row.rounds.push_back(Figures(Measure(kelvane, fifo, bytes, row.sender), bytes));
      PrintRow(row.name, round.c_str(), row.rounds.back());
    }
  }
  for (const Row& row : rows) PrintRow(row.name, "median", Medians(row.rounds));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KELVANE [RUNS] [BYTES] [quiet|loaded|both]\n", argv[0]);
    return 2;
  }
  const std::string kelvane = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int bytes = argc > 3 ? std::max(2, std::atoi(argv[3])) : 200;
  const std::string mode = argc > 4 ? argv[4] : "both";

  char directory[] = "/tmp/kelvane-pacing-XXXXXX";
  if (mkdtemp(directory) == nullptr) Fail("mkdtemp");
  const std::string fifo = std::string(directory) + "/midi";
  if (mkfifo(fifo.c_str(), 0600) != 0) Fail("mkfifo");

  std::printf("%d bytes, minimum span %.0f ms, %d rounds\n", bytes, (bytes - 1) * kPauseMs, runs);
  std::printf("%-11s %6s %9s %8s %9s %9s %9s %9s %9s\n", "sender", "round", "ratio", "cpu",
              "late med", "late p99", "late max", "min gap", "1st byte");
  std::printf(
      "(late: how much a gap between two bytes exceeds %g ms, us; min gap and first "
      "byte after the start: ms; kelvane-rt asks for real-time priority, kelvane does not)\n",
      kPauseMs);
  if (mode != "loaded") MeasureRounds(kelvane, fifo, runs, bytes, "quiet");
  if (mode != "quiet") {
    const std::vector<pid_t> loops = StartBusyLoops();
    const bool raised = RaiseReader();
    reader_blocks = raised;
    MeasureRounds(kelvane, fifo, runs, bytes,
                  raised
                      ? "loaded: a busy loop per processor, the reader at SCHED_FIFO 60, blocking"
                      : "loaded: a busy loop per processor, the reader at normal priority");
    LowerReader();
    reader_blocks = false;
    StopBusyLoops(loops);
  }
  unlink(fifo.c_str());
  rmdir(directory);
  return 0;
}
