// Script files that change between their lookup and their opening, and names no file can
// have. In process, since only here can the test act between the two steps.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "commands/interpreter.h"
#include "commands/scripts.h"
#include "common/stop.h"
#include "testing/files.h"
#include "testing/privileged_child.h"
#include "testing/program_text.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

using testing::kSanitized;
using std::string_view_literals::operator""sv;

// Runs in a directory of its own.
class ScriptFaultTest : public testing::RunFixture {
 protected:
  // The stop that RunScriptFile ends with.
  RunStop StopOf(const std::string& path) {
    try {
      RunScriptFile(run, path);
    } catch (const RunStop& stop) {
      return stop;
    }
    return RunStop(0, "no stop");
  }

  testing::TempFolder dir_{testing::TempFolder::kAsWorkingDirectory};
};

TEST_F(ScriptFaultTest, ScriptThatVanishesAfterItsLookup) {
  dir_.Write("vanish.cfg", "MODE=XG\n");
  run.pending_data = "F07E7F0901F7";
  const std::optional<std::string> path = FindScript(run, "VANISH");
  ASSERT_EQ(path, "vanish.cfg");
  fs::remove(*path);

  const RunStop stop = StopOf(*path);
  EXPECT_EQ(stop.status(), 2);
  EXPECT_EQ(stop.report(), "Runtime error 002 at vanish.cfg: No such file or directory.");
  EXPECT_EQ(Out(), "Reading file vanish.cfg.\n");
  EXPECT_TRUE(mpu.writes.empty()) << "pending data is not sent on a stop";
}

TEST_F(ScriptFaultTest, SpecialFileSwappedInAfterTheLookupIsNotRead) {
  const struct {
    const char* kind;
    int (*make)(const char* path);
    int status;
    const char* report;
  } cases[] = {
      // Opened as before, a FIFO would wait for a writer for ever.
      {"fifo", [](const char* path) { return ::mkfifo(path, 0644); }, 6,
       "Runtime error 006 at swapped.cfg: No such device or address."},
      {"directory", [](const char* path) { return ::mkdir(path, 0755); }, 21,
       "Runtime error 021 at swapped.cfg: Is a directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    dir_.Write("swapped.cfg", "MODE=XG\n");
    const std::optional<std::string> path = FindScript(run, "SWAPPED");
    ASSERT_EQ(path, "swapped.cfg");
    fs::remove(*path);
    ASSERT_EQ(c.make(path->c_str()), 0);

    const RunStop stop = StopOf(*path);
    EXPECT_EQ(stop.status(), c.status);
    EXPECT_EQ(stop.report(), c.report);
    EXPECT_TRUE(mpu.writes.empty());
    fs::remove(*path);
  }
}

TEST_F(ScriptFaultTest, NameWithNulBytesIsRawDataNotTheFileBeforeIt) {
  dir_.Write("bad", "XG_RESET\n");
  // A script line may hold NUL bytes; a file name never does.
  ProcessItem(run, "bad\0ad"sv);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(run.pending_data, "BAD\0AD"sv);
  EXPECT_TRUE(mpu.writes.empty());
}

// No file descriptor can be opened while it lives.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    const rlimit none{static_cast<rlim_t>(lowest_free), saved_.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(ScriptFaultTest, EachDirectoryIsReadOnceUntilItChanges) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  dir_.Write("cased.cfg", "MODE=XG\n");
  // A listing made in the same clock tick as the directory's last change is made again.
  ::usleep(50'000);
  ASSERT_EQ(FindScript(run, "CASED"), "cased.cfg");
  NoFreeDescriptors no_descriptors;
  // Found again, and a name without file, from what was read the first time.
  EXPECT_EQ(FindScript(run, "CASED"), "cased.cfg");
  EXPECT_EQ(FindScript(run, "F0F7"), std::nullopt);
  // A new entry changes the directory, which is then read again: here it cannot be.
  ASSERT_EQ(::link("cased.cfg", "new.cfg"), 0);
  try {
    FindScript(run, "NEW");
    ADD_FAILURE() << "a lookup that cannot read the directory found an answer";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 24);
    EXPECT_EQ(stop.report(), "Runtime error 024 at NEW.CFG: Too many open files.");
  }
}

// Names its folder's listing lacks are answered from the listing while it holds; whatever
// changes the folder (a new entry, one renamed in, new permissions) is seen at the next lookup.
TEST_F(ScriptFaultTest, AListingAnswersForAbsentNamesUntilTheFolderChanges) {
  dir_.Write("old.cfg", "MODE=XG\n");
  ::usleep(50'000);  // older than a tick of the file system's clock: the listing is trusted
  ASSERT_EQ(FindScript(run, "OLD"), "old.cfg");
  EXPECT_EQ(FindScript(run, "F0"), std::nullopt);
  dir_.Write("F0", "MODE=GM\n");  // a new entry in the same folder
  EXPECT_EQ(FindScript(run, "F0"), "F0");
  ::usleep(50'000);
  EXPECT_EQ(FindScript(run, "F7"), std::nullopt);
  fs::create_directory(dir_ / "elsewhere");
  dir_.Write("elsewhere/f7.cfg", "MODE=GM\n");
  ::usleep(50'000);
  EXPECT_EQ(FindScript(run, "F7"), std::nullopt);
  fs::rename(dir_ / "elsewhere/f7.cfg", dir_ / "f7.cfg");  // renamed in
  EXPECT_EQ(FindScript(run, "F7"), "f7.cfg");
  EXPECT_EQ(FindScript(run, "elsewhere/NONE"), std::nullopt);
  // A folder that may be listed but not searched: its names are looked at as before, and the
  // refusal ends the run rather than making raw data of the name. Root searches any folder:
  // as root, the case runs in a child as a plain user who owns the folders.
  const auto unsearchable = [this](std::string& failures) {
    testing::Check(failures, ::chmod((dir_ / "elsewhere").c_str(), 0644) == 0, "chmod");
    ::usleep(50'000);
    // Listed on the way of a name in another case; its own names still meet the refusal.
    testing::Check(failures, FindScript(run, "ELSEWHERE/NONE") == std::nullopt, "NONE found");
    try {
      FindScript(run, "elsewhere/NONE");
      testing::Check(failures, false, "a folder that may not be searched answered");
    } catch (const RunStop& stop) {
      testing::Check(failures, stop.status() == 13, "status " + std::to_string(stop.status()));
    }
    ::chmod((dir_ / "elsewhere").c_str(), 0755);
  };
  if (::geteuid() != 0) {
    std::string failures;
    unsearchable(failures);
    EXPECT_EQ(failures, "");
    return;
  }
  for (const std::string& folder : {dir_.path(), dir_ / "elsewhere"}) {
    ASSERT_EQ(::chown(folder.c_str(), testing::kUser, testing::kUser), 0);
  }
  EXPECT_EQ(testing::InChild([&](std::string& failures) {
              testing::Check(failures, testing::PlainUser(), "cannot become a plain user");
              unsearchable(failures);
            }),
            "");
}

}  // namespace
}  // namespace kelvane
