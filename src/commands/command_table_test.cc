// Tests for the command table against the oracle of expected messages, and "did you mean".
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/expected_messages.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::Bytes;
using testing::HexBytes;

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string result(text);
  for (size_t at = result.find(from); at != std::string::npos; at = result.find(from, at)) {
    result.replace(at, from.size(), to);
    at += to.size();
  }
  return result;
}

std::string NameOf(std::string_view item) { return std::string(item.substr(0, item.find('='))); }

class CommandTableTest : public testing::RunFixture {};

// Each message as the console shows it: the announcement and one dot per byte.
std::string Announcements(std::string_view descriptions, std::string_view bytes) {
  std::string text;
  size_t start = 0;
  std::string_view rest = bytes;
  while (start <= descriptions.size()) {
    const size_t bar = std::min(descriptions.find('|', start), descriptions.size());
    // Every message of the oracle ends in F7.
    const size_t end = rest.find("F7") + 2;
    text += "Sending " + std::string(descriptions.substr(start, bar - start)) + "..." +
            std::string(HexBytes(rest.substr(0, end)).size(), '.') + "\n";
    rest.remove_prefix(end);
    start = bar + 1;
  }
  return text;
}

TEST_F(CommandTableTest, EveryMessageIsWhatTheOracleSays) {
  for (const testing::ExpectedMessage& expected : testing::kExpectedMessages) {
    SCOPED_TRACE(expected.item);
    // The data-byte range's two ends and a value between them.
    for (std::string_view value : {"00", "40", "7F"}) {
      const bool takes_value = expected.bytes.find("vv") != std::string_view::npos;
      const std::string item =
          std::string(expected.item) + (takes_value ? "=" + std::string(value) : "");
      EXPECT_EQ(Send(item), HexBytes(Replace(expected.bytes, "vv", value))) << item;
      EXPECT_EQ(Out(), Announcements(Replace(expected.description, "vv", value),
                                     Replace(expected.bytes, "vv", value)))
          << item;
      if (!takes_value) break;
    }
  }
}

TEST_F(CommandTableTest, TheTableHoldsExactlyTheCommandsOfTheOracle) {
  std::set<std::string> oracle;
  for (const auto& expected : testing::kExpectedMessages) oracle.insert(NameOf(expected.item));
  for (std::string_view name : testing::kCommandsWithoutMessage) oracle.emplace(name);
  for (const auto& bank : testing::kBankSelectControllers) oracle.emplace(bank[0]);
  std::set<std::string> table;
  for (const Command& command : kCommands) {
    EXPECT_TRUE(table.emplace(command.name).second) << command.name << " twice";
  }
  EXPECT_EQ(table, oracle);
}

TEST_F(CommandTableTest, NamedValuesAreExactlyTheOraclesNames) {
  for (const Command& command : kCommands) {
    if (command.takes != Takes::kName) continue;
    SCOPED_TRACE(command.name);
    std::set<std::string> oracle;
    for (const auto& expected : testing::kExpectedMessages) {
      if (NameOf(expected.item) == command.name) {
        oracle.insert(std::string(expected.item.substr(command.name.size() + 1)));
      }
    }
    std::set<std::string> names;
    for (const NamedMessage& row : command.names) names.emplace(row.name);
    EXPECT_EQ(names, oracle);
  }
}

TEST_F(CommandTableTest, BankSelectFollowsItsChannelRule) {
  for (const auto& bank : testing::kBankSelectControllers) {
    SCOPED_TRACE(bank[0]);
    const std::string name(bank[0]);
    const std::string controller(bank[1]);
    EXPECT_EQ(Send(name + "=9=7F"), HexBytes("B9 " + controller + " 7F"));
    EXPECT_EQ(Out(), "Sending C=9 " + name + "=7F......\n");
    std::string all;
    for (char channel : std::string_view("0123456789ABCDEF")) {
      all += std::string("B") + channel + " " + controller + " 01 ";
    }
    EXPECT_EQ(Send(name + "=*=01"), HexBytes(all));
    EXPECT_EQ(Out(), "Sending C=* " + name + "=01..." + std::string(48, '.') + "\n");
  }
}

TEST(SuggestCommand, NamesTheClosestCommand) {
  const struct {
    const char* typed;
    std::optional<std::string_view> meant;
  } cases[] = {
      {"RTYPE", "R_TYPE"},              // without "_"
      {"XGMASTERVOL", "XG_MASTERVOL"},  // likewise
      {"MOED", "MODE"},                 // a transposition is one edit
      {"R_TIEM", "R_TIME"},             // likewise
      {"BANK_MS", "BANK_MSB"},          // one letter missing
      {"C_TYP", "C_TYPE"},              //
      {"AD_VOLUMEE", "AD_VOLUME"},      // one letter too many
      {"DELAYY1", "DELAY"},             // two
      {"FADES", std::nullopt},          // three edits from MODE
      {"XYZ", std::nullopt},            //
      {"#SETREVERB", std::nullopt},     //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(SuggestCommand(c.typed), c.meant);
  }
}

TEST(DamerauLevenshtein, CountsEditsWithTranspositions) {
  EXPECT_EQ(DamerauLevenshtein("", ""), 0u);
  EXPECT_EQ(DamerauLevenshtein("MODE", ""), 4u);
  EXPECT_EQ(DamerauLevenshtein("MODE", "MOED"), 1u);
  EXPECT_EQ(DamerauLevenshtein("CA", "ABC"), 2u);  // unrestricted: a transposition, then an insert
  EXPECT_EQ(DamerauLevenshtein("KITTEN", "SITTING"), 3u);
}

}  // namespace
}  // namespace kelvane
