// Keeps the documents in step with the switch table: every switch is named by the usage
// screen, the manual page, the README and the completion.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/switches.h"
#include "app/usage.h"
#include "common/stop.h"
#include "testing/files.h"
#include "testing/memory_console.h"

namespace kelvane {
namespace {

const std::filesystem::path kSourceDir = KELVANE_SOURCE_DIR;

std::string ReadSource(const std::string& name) {
  return testing::ReadExistingFile(kSourceDir / name);
}

// ShowUsage leaves by throwing RunStop even for status 0, so the text is taken from the console
// after the exception has been caught.
std::string UsageScreen() {
  MemoryConsole console;
  EXPECT_THROW(ShowUsage(console, "kelvane", 0), RunStop);
  return console.out();
}

// The manual page writes every "-" as "\-".
std::string ManPageForm(std::string_view text) {
  // For example, "--byte-pause=" becomes "\-\-byte\-pause=".
  std::string page;
  for (char c : text) page += c == '-' ? std::string("\\-") : std::string(1, c);
  return page;
}

TEST(SwitchDocs, EverySwitchIsNamedWhereUsersLook) {
  const std::string usage = UsageScreen();
  const std::string page = ReadSource("doc/kelvane.1.in");
  const std::string readme = ReadSource("README.md");
  const std::string completion = testing::ReadExistingFile(
      std::filesystem::path(KELVANE_GENERATED_DIR) / "completion/kelvane.bash");
  // A row may lack a long name or a letter, so each form is checked on its own.
  for (const Switch& row : kSwitches) {
    if (!row.long_name.empty()) {
      // A switch that takes a value is looked up with its "=", so a document that names it without
      // one fails the test.
      const std::string name = "--" + std::string(row.long_name) + (row.takes_value ? "=" : "");
      SCOPED_TRACE(name);
      EXPECT_NE(usage.find(name), std::string::npos) << "usage screen";
      EXPECT_NE(page.find(ManPageForm(name)), std::string::npos) << "manual page";
      // Only the opening backtick is part of the search, which leaves room for a value's
      // placeholder after the name.
      EXPECT_NE(readme.find("`" + name), std::string::npos) << "README";
      EXPECT_NE(completion.find(name), std::string::npos) << "completion";
    }
    if (row.letter != '\0') {
      const std::string name = std::string("/") + row.letter;
      SCOPED_TRACE(name);
      EXPECT_NE(usage.find(name), std::string::npos) << "usage screen";
      // The space in front keeps a slash inside a path from passing for the switch. Letters hold
      // no "-", so ManPageForm is not needed, and the completion is not asked for them.
      EXPECT_NE(page.find(" " + name), std::string::npos) << "manual page";
      EXPECT_NE(readme.find("`" + name), std::string::npos) << "README";
    }
  }
}

}  // namespace
}  // namespace kelvane
