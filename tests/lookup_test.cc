// Black-box tests of the file lookup where it meets what a user may not read, links that lead
// nowhere and file systems that keep their times to the second: a comment line stays a
// comment, a name is raw data only when no file can have it, a new script is found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testing/child_process.h"
#include "testing/files.h"
#include "testing/program_text.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kXgSystemOn("\xF0\x43\x10\x4C\x00\x00\x7E\x00\xF7", 9);
const std::string kGmSystemOn("\xF0\x7E\x7F\x09\x01\xF7", 6);

// Runs the program in a folder of its own, as a user without privilege: nobody when the
// tests run as root, whose rights would let it read anything.
class LookupTest : public ::testing::Test {
 protected:
  LookupTest() {
    if (user_ && ::chown(dir_.path().c_str(), *user_, *user_) != 0) {
      ADD_FAILURE() << "cannot give the folder to the user";
    }
  }

  ChildOptions Options(std::vector<std::string> arguments) const {
    return {.arguments = std::move(arguments),
            .output = dir_ / "out.syx",
            .directory = dir_.path(),
            .user = user_};
  }
  std::string Capture() const { return ReadWholeFile(dir_ / "out.syx"); }

  const std::optional<uid_t> user_ = UnprivilegedUser();
  TempFolder dir_;
};

TEST_F(LookupTest, CommentLineStaysACommentWhateverItsLookupMeets) {
  // "/ tmp/...: a note", as "/ root/notes: keep for later" is written: each "/" line has a
  // further "/", so it is looked up in case it names a script.
  auto comment = [this](const std::string& rest) { return "/ " + (dir_ / rest).substr(1); };
  ASSERT_EQ(::mkdir((dir_ / "locked").c_str(), 0), 0);  // nobody may search it
  fs::create_symlink("/nonexistent/medium/notes.cfg", dir_ / "notes.cfg");
  dir_.Write("unread.cfg", "XG_RESET\r\n");
  ASSERT_EQ(::chmod((dir_ / "unread.cfg").c_str(), 0), 0);
  const struct {
    const char* what;
    std::string line;
    std::optional<long> max_open_files;
  } cases[] = {
      {"no permission", comment("locked/notes: keep for later"), std::nullopt},
      {"a broken link", comment("notes.cfg"), std::nullopt},
      {"a file that may not be read", comment("unread.cfg"), std::nullopt},
      // Standard streams, the capture and the script: none left for reading a folder.
      {"no descriptor free", comment("Notes/for later"), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.max_open_files && kSanitized) continue;  // the sanitizers need descriptors
    dir_.Write("setup.cfg", c.line + "\r\nMODE=XG\r\n");
    ChildOptions options = Options({"/Q", "SETUP"});
    options.max_open_files = c.max_open_files;
    const ChildResult result = RunChild(options);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kBanner + "\nReading file setup.cfg...\n");
    EXPECT_EQ(Capture(), kXgSystemOn);
  }
}

TEST_F(LookupTest, FolderThatMayBeSearchedButNotListedLosesOnlyTheCaseInsensitiveMatch) {
  dir_.Write("D/S.CFG", "MODE=XG\r\n");
  dir_.Write("D/lower.cfg", "MODE=XG\r\n");
  ASSERT_EQ(::chmod((dir_ / "D").c_str(), 0111), 0);  // searched, by anybody, not listed
  const struct {
    std::vector<std::string> items;
    std::string err;
    std::string capture;
    int status;
  } cases[] = {
      {{"D/S.CFG"}, "", kXgSystemOn, 0},  // the exact name, though "D/S.CFG.CFG" is tried first
      {{"d/S"}, "", kXgSystemOn, 0},      // an exact part in a folder found ignoring case
      {{"D/LOWER.CFG"}, "WARNING: File not found: D/LOWER.CFG\n", "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.items));
    std::vector<std::string> items = {"/Q"};
    items.insert(items.end(), c.items.begin(), c.items.end());
    const ChildResult result = RunChild(Options(items));
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(Capture(), c.capture);
  }
  ASSERT_EQ(::chmod((dir_ / "D").c_str(), 0755), 0);
}

// A folder named where a script was looked for is said to be one, on the command line and
// beside a script, with or without its ".CFG"; nothing is sent for it.
TEST_F(LookupTest, AFolderNamedAsAScriptIsSaidToBeADirectory) {
  fs::create_directories(dir_ / "DIRR.CFG");
  fs::create_directories(dir_ / "S/INNER");
  dir_.Write("S/OUTER.CFG", "INNER\r\nMODE=XG\r\n");
  const struct {
    std::vector<std::string> items;
    std::string err;
    std::string capture;
  } cases[] = {
      {{"DIRR.CFG"}, "WARNING: Not a script: DIRR.CFG (is a directory)\n", ""},
      {{"DIRR"}, "WARNING: Not a script: DIRR.CFG (is a directory)\n", ""},
      {{"S/OUTER"}, "WARNING: Not a script: INNER (is a directory)\n", kXgSystemOn},
      {{"MISSING.CFG"}, "WARNING: File not found: MISSING.CFG\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.items));
    std::vector<std::string> items = {"/Q"};
    items.insert(items.end(), c.items.begin(), c.items.end());
    const ChildResult result = RunChild(Options(items));
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(Capture(), c.capture);
  }
}

TEST_F(LookupTest, WorkingFolderThatMayNotBeListedLeavesRawDataRawData) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0333), 0);
  const ChildResult result =
      RunChild(Options({"/Q", "MODE=XG", "F0", "7E", "7F", "09", "01", "F7"}));
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Capture(), kXgSystemOn + kGmSystemOn);
}

TEST_F(LookupTest, BrokenScriptLinkIsThatFilesFailureNotRawData) {
  // Names made of the letters A to F: without the link's failure they would be sent.
  fs::create_symlink("/nonexistent/medium/FADE.CFG", dir_ / "FADE.CFG");
  fs::create_symlink("/nonexistent/medium/dead.cfg", dir_ / "dead.cfg");
  fs::create_symlink("aced.cfg", dir_ / "aced.cfg");  // a loop
  const struct {
    const char* item;
    std::string err;
    int status;
  } cases[] = {
      {"FADE", "Runtime error 002 at FADE.CFG: No such file or directory.\n", 2},
      {"DEAD", "Runtime error 002 at dead.cfg: No such file or directory.\n", 2},
      {"aced", "Runtime error 040 at aced.cfg: Too many levels of symbolic links.\n", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const ChildResult result = RunChild(Options({"/Q", c.item, "F7"}));
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(Capture(), "");
  }
}

// An ext4 file system with 128-byte inodes, which keep their times to the second, mounted
// from an image on a loop device while it lives. Root only. It is mounted in a mount
// namespace of the test process's own: should the test be killed, the namespace ends with
// the process, and the mount with it (and the loop device, which the mount frees), so that
// no unmount is needed from a process that outlives it.
class WholeSecondFileSystem {
 public:
  WholeSecondFileSystem() {
    const std::string image = files_ / "ext4.img";
    fs::create_directory(mount_point_);
    files_.Write("ext4.img", "");
    fs::resize_file(image, 8 << 20);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      failure_ = std::string("no mount namespace of its own here: ") + strerror(errno);
    } else if (std::system(("mkfs.ext4 -q -F -I 128 " + image + " >/dev/null 2>&1").c_str()) != 0) {
      failure_ = "mkfs.ext4 -I 128 failed (is e2fsprogs installed?)";
    } else if (std::system(
                   ("mount -o loop " + image + " " + mount_point_ + " 2>/dev/null").c_str()) != 0) {
      failure_ = "cannot mount a loop device here";
    } else {
      mounted_ = true;
    }
  }
  ~WholeSecondFileSystem() {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }
  WholeSecondFileSystem(const WholeSecondFileSystem&) = delete;
  WholeSecondFileSystem& operator=(const WholeSecondFileSystem&) = delete;

  const std::string& failure() const { return failure_; }
  const std::string& path() const { return mount_point_; }

 private:
  TempFolder files_;
  std::string mount_point_ = files_ / "mnt";
  bool mounted_ = false;
  std::string failure_;
};

// Each wait on the child ends by this deadline, far beyond the run's fraction of a second,
// so that a run that hangs fails the test with what was awaited instead of holding it.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds limit) : end_(std::chrono::steady_clock::now() + limit) {}
  int left_ms() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return std::max<int>(0, static_cast<int>(left.count()));
  }
  bool passed() const { return left_ms() == 0; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Reads the child's standard output and error until `until` holds for what came, or both
// pipes have ended, or the deadline has passed: true only when `until` held. Both pipes are
// read, so that the child never waits on the one the test does not look at.
template <typename Until>
bool ReadWithin(Child& child, const Deadline& deadline, std::string& out, std::string& err,
                Until until) {
  pollfd pipes[2] = {{child.out(), POLLIN, 0}, {child.err(), POLLIN, 0}};
  std::string* texts[2] = {&out, &err};
  while (!until()) {
    if ((pipes[0].fd < 0 && pipes[1].fd < 0) || deadline.passed()) return false;
    if (::poll(pipes, 2, deadline.left_ms()) < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(pipes[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        pipes[i].fd = -1;
      }
    }
  }
  return true;
}

// Whether the process sleeps (true) or has ended (false) by the deadline; nullopt: neither.
std::optional<bool> SleepsWithin(pid_t pid, const Deadline& deadline) {
  while (!deadline.passed()) {
    // The state letter of /proc/PID/stat: R running, S sleeping, Z ended...
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t at = stat.rfind(')') + 2;
    const char state = at < stat.size() ? stat[at] : '?';
    if (state == 'Z') return false;
    if (state == 'S') return true;
    ::usleep(1000);
  }
  return std::nullopt;
}

// The folder's modification time, as the file system keeps it.
timespec ModifiedTime(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mtim;
}

void SetModifiedTime(const std::string& path, timespec modified) {
  const timespec times[2] = {{0, UTIME_OMIT}, modified};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

constexpr int kRawLines = 2000;

// What a run of the script RAW (`kRawLines` raw-data lines) in `folder` costs under strace,
// with its capture at `capture` and strace's count at `counted` (neither may be in `folder`
// unless the test means it: a new file there changes the folder).
struct RawLineCalls {
  long stats = 0;          // stat, lstat and the like, of any path
  long listing_reads = 0;  // getdents64: two or more a reading of a folder's listing
};
RawLineCalls CallsOfRawLines(const std::string& folder, const std::string& capture,
                             const std::string& counted) {
  // The folder last changed long before the run (the script written, an earlier capture
  // renamed in): only what the run itself does there can make its listing too fresh.
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  SetModifiedTime(folder, {now.tv_sec - 10, 0});
  ChildOptions options{
      .arguments = {"-c", "-f", "-e", "trace=newfstatat,stat,lstat,statx,getdents64", "-o", counted,
                    BuiltProgram(), "/Q", "RAW"},
      .output = capture,
      .directory = folder,
      .program = "/usr/bin/strace"};  // strace runs the built program itself
  options.environment["KELVANE_BYTE_PAUSE"] = "0";
  // LeakSanitizer cannot run under a tracer: the sanitizer build leaves it out here.
  if (kSanitized) options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  const ChildResult result = RunChild(options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(capture).size(), 6u * kRawLines);
  // strace -c's rows: "% time, seconds, usecs/call, calls, [errors,] syscall", then "total".
  RawLineCalls calls;
  std::istringstream rows(ReadWholeFile(counted));
  for (std::string row; std::getline(rows, row);) {
    std::istringstream fields(row);
    const std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    if (words.size() < 5 || !std::isdigit(static_cast<unsigned char>(words[3][0])) ||
        words.back() == "total") {
      continue;
    }
    (words.back() == "getdents64" ? calls.listing_reads : calls.stats) += std::stol(words[3]);
  }
  EXPECT_GT(calls.stats, 0) << ReadWholeFile(counted);
  return calls;
}

// The capture beside the script costs the folder's listing nothing: its replacement, while it
// is written, leaves the folder as it was (no read of the listing more, no call more than
// with the capture elsewhere), though a listing younger than the folder's last change by
// less than a tick of its clock is never trusted.
void ExpectACaptureBesideCostsNothing(const std::string& folder) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  std::string lines;
  for (int i = 0; i < kRawLines; ++i) lines += "F0 7E 7F 09 01 F7\r\n";
  std::ofstream(folder + "/raw.cfg", std::ios::binary) << lines;
  const TempFolder elsewhere;
  const RawLineCalls apart = CallsOfRawLines(folder, elsewhere / "out.syx", elsewhere / "1.txt");
  const RawLineCalls beside = CallsOfRawLines(folder, folder + "/out.syx", elsewhere / "2.txt");
  EXPECT_LT(apart.stats, 2 * kRawLines) << "six a line without the listing's answer";
  EXPECT_GE(apart.stats, kRawLines) << "each line still looks at its folder once";
  EXPECT_GT(apart.listing_reads, 0);
  EXPECT_LE(apart.listing_reads, 4) << "the listing read again and again";
  EXPECT_EQ(beside.listing_reads, apart.listing_reads) << "the capture made the listing fresh";
  EXPECT_EQ(beside.stats, apart.stats);
}

// A raw-data line is looked up as NAME.CFG and as NAME before it is sent: once the folder's
// listing is trusted, both names cost one look at the folder together, not a stat and an
// lstat each and a look at the folder for each (six calls); with the capture beside too.
TEST_F(LookupTest, RawDataLinesCostOneLookAtTheFolderForBothNames) {
  ExpectACaptureBesideCostsNothing(dir_.path());
}

// There a listing is trusted only 2 s after the folder's last change: a replacement named
// in the folder at the start would cost a short run the listing's answer for every line.
TEST(LookupTimeStamps, ACaptureBesideTheScriptCostsNothingOnAFileSystemOfWholeSeconds) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting the ext4 image needs root";
  WholeSecondFileSystem file_system;
  if (!file_system.failure().empty()) GTEST_SKIP() << file_system.failure();
  ExpectACaptureBesideCostsNothing(file_system.path());
}

TEST(LookupTimeStamps, NewScriptIsFoundOnAFileSystemOfWholeSeconds) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting the ext4 image needs root";
  WholeSecondFileSystem file_system;
  if (!file_system.failure().empty()) GTEST_SKIP() << file_system.failure();
  const std::string folder = file_system.path();
  TempFolder capture_folder;  // not in the folder, whose time stamp its writes would change
  // NOP, a name of no file, has the folder read; a long raw-data message (flushed by
  // XG_RESET) then holds the run in its console write while the test makes nop.cfg, and NOP
  // is looked up again.
  std::string lines = "NOP\r\nF0";
  for (int i = 0; i < 20'000; ++i) lines += "00";
  lines += "F7\r\nXG_RESET\r\nNOP\r\n";
  std::ofstream(folder + "/first.cfg", std::ios::binary) << lines;
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  SetModifiedTime(folder, {now.tv_sec, 0});  // this second, as the file system keeps it

  ChildOptions options{.arguments = {"FIRST"},
                       .output = capture_folder / "out.syx",
                       .directory = folder,
                       .pipe_bytes = 4096};
  Child child(options);  // killed, if it still runs, when the test ends
  const Deadline deadline(std::chrono::seconds(30));
  std::string out;
  std::string err;
  const std::string awaited = "Sending F0000000";
  ASSERT_TRUE(
      ReadWithin(child, deadline, out, err, [&] { return out.find(awaited) != std::string::npos; }))
      << "no \"" << awaited << "\" within 30 s; the run said:\n"
      << out << err;
  const std::optional<bool> sleeps = SleepsWithin(child.pid(), deadline);
  ASSERT_TRUE(sleeps) << "the run neither slept in its console write nor ended within 30 s";
  ASSERT_TRUE(*sleeps) << "the program ended before the new script came";
  // The new script in the same second as the listing: the folder's time stamp stays as the
  // listing saw it (set back, so that the test does not hang on the clock's second).
  const timespec listed = ModifiedTime(folder);
  std::ofstream(folder + "/nop.cfg", std::ios::binary) << "MODE=GM\r\n";
  SetModifiedTime(folder, listed);
  ReadWithin(child, deadline, out, err, [] { return false; });  // to both ends
  ASSERT_FALSE(deadline.passed()) << "the run did not end within 30 s; it said:\n" << out << err;
  ASSERT_EQ(SleepsWithin(child.pid(), deadline), false) << "the run did not end within 30 s";
  const ChildExit exit = child.Wait();

  EXPECT_EQ(exit.status, 3);
  EXPECT_EQ(err, "WARNING: Unknown command or file: NOP\n") << "once: the second NOP is found";
  EXPECT_NE(out.find("Reading file nop.cfg.\nSending GM SYSTEM ON"), std::string::npos);
  const std::string capture = ReadWholeFile(capture_folder / "out.syx");
  EXPECT_EQ(capture.size(), 20'002 + 9 + 6u);
  EXPECT_EQ(capture.substr(capture.size() - 6), kGmSystemOn);
}

}  // namespace
}  // namespace kelvane::testing
