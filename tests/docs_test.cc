// Keeps what ships for users in step with the command tables: the sample scripts use every
// command and type name, and the manual page, the README and the completion name them all.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/interpreter.h"
#include "common/text.h"

namespace kelvane {
namespace {

const std::filesystem::path kSourceDir = KELVANE_SOURCE_DIR;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> ExampleScripts() {
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "examples")) {
    if (entry.path().extension() == ".CFG") scripts.push_back(entry.path());
  }
  return scripts;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const Command& command : kCommands) names.emplace_back(command.name);
  return names;
}

struct Item {
  std::string name;
  std::string value;  // the first value, zero-filled
};

// The commands and values of every example line, read as the program reads a script line.
std::vector<Item> ExampleItems() {
  std::vector<Item> items;
  for (const auto& script : ExampleScripts()) {
    std::istringstream lines(ReadFile(script));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.ends_with('\r')) line.pop_back();  // the examples end their lines in CR LF
      if (std::optional<CommandCall> call = ParseItem(line)) {
        items.push_back({call->name, call->value1});
      }
    }
  }
  return items;
}

bool Uses(const std::vector<Item>& items, std::string_view name, std::string_view value = {}) {
  for (const Item& item : items) {
    if (item.name == name && (value.empty() || item.value == value)) return true;
  }
  return false;
}

// `word` stands in `text` with no letter, digit or "_" right before or after it.
bool HoldsWord(const std::string& text, std::string_view word) {
  auto is_word_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !is_word_char(text[at - 1])) &&
        (end == text.size() || !is_word_char(text[end])))
      return true;
  }
  return false;
}

TEST(Examples, UseEveryCommand) {
  const std::vector<Item> items = ExampleItems();
  for (const std::string& name : CommandNames()) {
    EXPECT_TRUE(Uses(items, name)) << "no example uses " << name;
  }
}

TEST(Examples, UseEveryModeAndTypeName) {
  const std::vector<Item> items = ExampleItems();
  for (const Command& command : kCommands) {
    for (const NamedMessage& row : command.names) {
      EXPECT_TRUE(Uses(items, command.name, row.name))
          << "no example uses " << command.name << "=" << row.name;
    }
  }
}

TEST(Examples, KeepCrLfLineEnds) {
  for (const auto& script : ExampleScripts()) {
    SCOPED_TRACE(script.string());
    const std::string text = ReadFile(script);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
      const bool bare_lf = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
      const bool bare_cr = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
      EXPECT_FALSE(bare_lf || bare_cr) << "a line end that is not CR LF at byte " << i;
    }
  }
}

TEST(UserDocs, NameEveryCommandAndTypeName) {
  for (const char* doc : {"doc/kelvane.1", "README.md", "completion/kelvane.bash"}) {
    SCOPED_TRACE(doc);
    const std::string text = ReadFile(kSourceDir / doc);
    for (const std::string& name : CommandNames()) {
      EXPECT_TRUE(HoldsWord(text, name)) << name << " is missing";
    }
    for (const Command& command : kCommands) {
      if (command.name == "AD_MODE") continue;  // its names are the digits 0 and 1
      for (const NamedMessage& row : command.names)
        EXPECT_TRUE(HoldsWord(text, row.name)) << row.name << " is missing";
    }
  }
}

TEST(UserDocs, ManualPageHasItsSections) {
  const std::string page = ReadFile(kSourceDir / "doc/kelvane.1");
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ITEMS", "COMMANDS", "SCRIPT FILES",
        "ENVIRONMENT", "OUTPUTS", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos)
        << "no section " << section;
  }
  for (const char* variable : {"MPU", "BLASTER", "KELVANE_OUTPUT"}) {
    EXPECT_TRUE(HoldsWord(page, variable)) << variable;
  }
}

}  // namespace
}  // namespace kelvane
