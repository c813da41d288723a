// Keeps what ships for users in step with the command tables: the sample scripts use every
// command and type name, and the manual page, the README and the completion name them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/interpreter.h"
#include "common/hex.h"
#include "common/text.h"
#include "testing/expected_messages.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/sample_scripts.h"

namespace kelvane {
namespace {

const std::filesystem::path kSourceDir = KELVANE_SOURCE_DIR;
// The completion as it ships: written from its template and the command table at build time.
const std::filesystem::path kCompletion =
    std::filesystem::path(KELVANE_GENERATED_DIR) / "completion/kelvane.bash";

using testing::ReadExistingFile;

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
  std::string value;  // the value a name stands for: the second of a part command, else the first
};

// The commands and values of every example line, read as the program reads a script line.
std::vector<Item> ExampleItems() {
  std::vector<Item> items;
  for (const auto& script : ExampleScripts()) {
    std::istringstream lines(ReadExistingFile(script));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.ends_with('\r')) line.pop_back();  // the examples end their lines in CR LF
      if (std::optional<CommandCall> call = ParseItem(line)) {
        const Command* command = FindCommand(call->name);
        const bool part = command != nullptr && command->takes == Takes::kPartAndValue;
        items.push_back({call->name, part ? call->value2 : call->value1});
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
    // A request waits for an answer, which a sample's capture cannot give.
    if (std::ranges::any_of(testing::kRequestCommands,
                            [&](const auto& request) { return request.item == name; }))
      continue;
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
    const std::string text = ReadExistingFile(script);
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
  for (const std::filesystem::path& doc :
       {kSourceDir / "doc/kelvane.1.in", kSourceDir / "README.md", kCompletion}) {
    SCOPED_TRACE(doc.string());
    const std::string text = ReadExistingFile(doc);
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
  const std::string page = ReadExistingFile(kSourceDir / "doc/kelvane.1.in");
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

// The text of `text` from `start` to the next line that begins with `next`.
std::string Section(const std::string& text, const std::string& start, const std::string& next) {
  const size_t begin = text.find(start);
  EXPECT_NE(begin, std::string::npos) << "no " << start;
  if (begin == std::string::npos) return "";
  const size_t end = text.find(next, begin + start.size());
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Whether `word` looks like a command name: an upper-case letter, then upper-case letters and
// digits in parts joined by single "_", at least two parts (R_TYPE, XG_MASTERVOL).
bool LooksLikeCommand(std::string_view word) {
  if (word.empty() || word[0] < 'A' || word[0] > 'Z' || word.back() == '_' ||
      word.find('_') == std::string_view::npos || word.find("__") != std::string_view::npos) {
    return false;
  }
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The words of `text` that look like command names, a word being a run of letters, digits
// and "_".
std::set<std::string> CommandLikeWords(const std::string& text) {
  std::set<std::string> words;
  const auto is_word_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (size_t start = 0; start < text.size();) {
    if (!is_word_char(text[start])) {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < text.size() && is_word_char(text[end])) ++end;
    const std::string word = text.substr(start, end - start);
    if (LooksLikeCommand(word)) words.insert(word);
    start = end;
  }
  return words;
}

TEST(UserDocs, CommandListsNameNoCommandThatIsNotInTheTable) {
  const std::string page = ReadExistingFile(kSourceDir / "doc/kelvane.1.in");
  const std::string readme = ReadExistingFile(kSourceDir / "README.md");
  for (const std::string& list : {Section(page, "\n.SH COMMANDS\n", "\n.SH "),
                                  Section(readme, "\n## Command reference\n", "\n## ")}) {
    for (const std::string& word : CommandLikeWords(list)) {
      EXPECT_NE(FindCommand(word), nullptr) << word << " is listed but is no command";
    }
    for (const Command& command : kCommands) {
      EXPECT_TRUE(HoldsWord(list, command.name)) << command.name << " is not listed";
    }
  }
}

// The words of the completion's quoted list or case branch that begins with `start`.
std::vector<std::string> CompletionWords(const std::string& script, const std::string& start,
                                         const std::string& end) {
  std::string text = Section(script, start, end).substr(start.size());
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\\') {
      if (!word.empty() && word != "echo") words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The fuzzer's dictionary, written from the command table at build time: every command name
// and named value is a word of it, and its hand-written framing words stay.
TEST(FuzzDictionary, HoldsEveryNameOfTheTableAndTheFraming) {
  const std::string dictionary =
      ReadExistingFile(std::filesystem::path(KELVANE_GENERATED_DIR) / "fuzz/items.dict");
  for (const Command& command : kCommands) {
    EXPECT_NE(dictionary.find("\n\"" + std::string(command.name) + "\"\n"), std::string::npos)
        << command.name;
    for (const NamedMessage& row : command.names) {
      EXPECT_NE(dictionary.find("\n\"" + std::string(row.name) + "\"\n"), std::string::npos)
          << command.name << "=" << row.name;
    }
  }
  EXPECT_NE(dictionary.find("\n\".CFG\"\n"), std::string::npos);
  EXPECT_EQ(dictionary.find("@DICTIONARY_WORDS@"), std::string::npos);
}

TEST(UserDocs, TheCompletionOffersExactlyTheTable) {
  const std::string script = ReadExistingFile(kCompletion);
  std::vector<std::string> expected;
  for (const Command& command : kCommands) {
    expected.push_back(std::string(command.name) + (command.takes == Takes::kNothing ? "" : "="));
  }
  EXPECT_EQ(CompletionWords(script, "_kelvane_commands=\"", "\"\n"), expected);
  for (const Command& command : kCommands) {
    if (command.names.empty()) continue;
    SCOPED_TRACE(command.name);
    std::vector<std::string> names;
    for (const NamedMessage& row : command.names) names.emplace_back(row.name);
    // A part command's names follow its part (P_MODE=0=DRUM): its branch is NAME=.
    const std::string after = command.takes == Takes::kPartAndValue ? "=" : "";
    std::vector<std::string> offered =
        CompletionWords(script, "    " + std::string(command.name) + after + ")", ";;");
    for (std::string& name : offered) name = ZeroFill(name);  // AD_MODE offers 0 and 1
    EXPECT_EQ(offered, names);
  }
}

// The oracle's row for a part command with `value`: its own row, else its "vv" row.
const testing::ExpectedPartMessage* PartMessage(std::string_view name, std::string_view value) {
  const testing::ExpectedPartMessage* any = nullptr;
  for (const auto& expected : testing::kExpectedPartMessages) {
    if (expected.name != name) continue;
    if (expected.value == value) return &expected;
    if (expected.value == "vv") any = &expected;
  }
  return any;
}

// The oracle's row for a drum command with `value`, as PartMessage.
const testing::ExpectedPartMessage* DrumMessage(std::string_view name, std::string_view value) {
  const testing::ExpectedPartMessage* any = nullptr;
  for (const auto& expected : testing::kExpectedDrumMessages) {
    if (expected.name != name) continue;
    if (expected.value == value) return &expected;
    if (expected.value == "vv") any = &expected;
  }
  return any;
}

// What a sample script must send, by the oracle of expected messages: each command's
// message, raw data where it stands, the scripts it names in their place.
std::string OracleBytes(const std::filesystem::path& script, int depth = 0) {
  EXPECT_LT(depth, 16);
  std::map<std::string, const testing::ExpectedMessage*> by_item;
  for (const auto& expected : testing::kExpectedMessages)
    by_item[std::string(expected.item)] = &expected;
  testing::Bytes bytes;
  auto add = [&bytes](std::string_view hex) {
    const testing::Bytes more = testing::HexBytes(hex);
    bytes.insert(bytes.end(), more.begin(), more.end());
  };
  std::istringstream lines(ReadExistingFile(script));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.ends_with('\r')) line.pop_back();
    const std::optional<CommandCall> call = ParseItem(line);
    if (!call) continue;
    std::string value = call->value1;
    std::erase_if(value, [](char c) { return HexDigitValue(c) < 0; });
    const std::string name = call->name;
    if (auto it = by_item.find(name + "=" + call->value1 + "=" + call->value2);
        it != by_item.end()) {
      add(it->second->bytes);  // XG_PARAM=address=data
    } else if (auto it = by_item.find(name + "=" + call->value1); it != by_item.end()) {
      add(it->second->bytes);
    } else if (auto it = by_item.find(name); it != by_item.end()) {
      std::string text(it->second->bytes);
      for (size_t at = text.find("vv"); at != std::string::npos; at = text.find("vv")) {
        text.replace(at, 2, value);
      }
      add(text);
    } else if (const testing::ExpectedPartMessage* part = PartMessage(name, call->value2)) {
      const bool one =
          call->value1.size() == 2 && call->value1[0] == '0' && HexDigitValue(call->value1[1]) >= 0;
      for (char c : std::string_view("0123456789ABCDEF")) {
        if (one && c != call->value1[1]) continue;
        add(testing::Filled(part->bytes, std::string(1, c), call->value2));
      }
    } else if (const testing::ExpectedPartMessage* drum = DrumMessage(name, call->value2)) {
      for (unsigned note = 0x0D; note <= 0x5B; ++note) {
        const std::string hex = FormatHex(static_cast<uint16_t>(note));
        if (call->value1 == "0*" || call->value1 == hex) {
          add(testing::Filled(drum->bytes, hex, call->value2));
        }
      }
    } else if (name == "BANK_MSB" || name == "BANK_LSB") {
      const std::string controller = name == "BANK_MSB" ? " 00 " : " 20 ";
      const std::string channel = call->value1.substr(call->value1.size() - 1);
      const bool one =
          call->value1.size() == 2 && call->value1[0] == '0' && HexDigitValue(channel[0]) >= 0;
      for (char c : std::string_view("0123456789ABCDEF")) {
        if (!one || c == channel[0]) add(std::string("B").append(1, c) + controller + call->value2);
      }
    } else if (std::ranges::find(testing::kCommandsWithoutMessage, name) !=
               std::end(testing::kCommandsWithoutMessage)) {
    } else if (const auto named =
                   script.parent_path() / (name.ends_with(".CFG") ? name : name + ".CFG");
               std::filesystem::exists(named)) {
      const std::string more = OracleBytes(named, depth + 1);
      bytes.insert(bytes.end(), more.begin(), more.end());
    } else {
      add(name);  // raw data
    }
  }
  return std::string(bytes.begin(), bytes.end());
}

TEST(Examples, ExpectedFilesHoldWhatTheOracleSays) {
  for (const auto& script : ExampleScripts()) {
    SCOPED_TRACE(script.filename().string());
    if (testing::WaitsForAnswers(script)) continue;  // no capture: the listening tests run it
    const std::filesystem::path expected =
        kSourceDir / "examples/expected" / (script.stem().string() + ".syx");
    EXPECT_EQ(ReadExistingFile(expected), OracleBytes(script));
  }
}

}  // namespace
}  // namespace kelvane
