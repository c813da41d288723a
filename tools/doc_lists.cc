// Writes the lists that follow the command table into the files that ship them: the bash
// completion's command names and named values, and the fuzz dictionary's words. Each line of
// the template that is a marker alone is replaced by its lines; the rest is copied as it is.
//
//   kelvane_doc_lists TEMPLATE OUTPUT
//
// Markers: @COMMAND_WORDS@ (the completion's _kelvane_commands), @VALUE_CASES@ (the case
// branches of _kelvane_values: NAME for a first value, NAME= for a part command's second),
// @DICTIONARY_WORDS@ (one quoted word a line).
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "common/text.h"

namespace kelvane {
namespace {

constexpr size_t kLineWidth = 92;

// What a user types for a named value: the shortest text that the zero fill makes the name
// ("0" for "00").
std::string AsTyped(std::string_view name) {
  std::string typed(name);
  while (typed.size() > 1 && typed[0] == '0' && ZeroFill(typed.substr(1)) == name) {
    typed.erase(0, 1);
  }
  return typed;
}

// `words` joined by spaces, after `first`; where a line would reach kLineWidth, `line_break`
// stands in place of the space.
std::string Wrapped(const std::string& first, const std::vector<std::string>& words,
                    const std::string& line_break = "\n") {
  std::string text = first;
  size_t line_start = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      if (text.size() - line_start + 1 + words[i].size() >= kLineWidth) {
        text += line_break;
        line_start = text.rfind('\n') + 1;
      } else {
        text += ' ';
      }
    }
    text += words[i];
  }
  return text;
}

std::string CommandWords() {
  std::vector<std::string> words;
  for (const Command& command : kCommands) {
    words.push_back(std::string(command.name) + (command.takes == Takes::kNothing ? "" : "="));
  }
  return Wrapped("_kelvane_commands=\"", words) + "\"";
}

std::string ValueCases() {
  std::string text;
  for (const Command& command : kCommands) {
    if (command.names.empty()) continue;
    std::vector<std::string> values;
    for (const NamedMessage& row : command.names) values.push_back(AsTyped(row.name));
    // A part command's names come after its part: the branch is NAME=.
    const std::string_view after = command.takes == Takes::kPartAndValue ? "=" : "";
    text += "    " + std::string(command.name) + std::string(after) + ")\n" +
            Wrapped("      echo \"", values, "\" \\\n        \"") + "\"\n      ;;\n";
  }
  text.pop_back();
  return text;
}

std::string DictionaryWords() {
  std::vector<std::string_view> words;
  std::set<std::string_view> seen;
  auto add = [&](std::string_view word) {
    if (seen.insert(word).second) words.push_back(word);
  };
  for (const Command& command : kCommands) add(command.name);
  for (const Command& command : kCommands) {
    for (const NamedMessage& row : command.names) add(row.name);
  }
  std::string text;
  for (std::string_view word : words) text.append("\"").append(word).append("\"\n");
  text.pop_back();
  return text;
}

int Run(const char* template_path, const char* output_path) {
  std::ifstream in(template_path, std::ios::binary);
  if (!in) {
    std::cerr << "kelvane_doc_lists: cannot read " << template_path << "\n";
    return 1;
  }
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line == "@COMMAND_WORDS@") {
      line = CommandWords();
    } else if (line == "@VALUE_CASES@") {
      line = ValueCases();
    } else if (line == "@DICTIONARY_WORDS@") {
      line = DictionaryWords();
    }
    out << line << "\n";
  }
  std::ofstream file(output_path, std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::cerr << "kelvane_doc_lists: cannot write " << output_path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace kelvane

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kelvane_doc_lists TEMPLATE OUTPUT\n";
    return 2;
  }
  return kelvane::Run(argv[1], argv[2]);
}
