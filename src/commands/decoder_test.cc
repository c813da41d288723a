// Tests for the reverse index: every command of the oracle decoded back to itself, the
// grouping of several messages into one command, and messages described in words.
#include "commands/decoder.h"

#include <gtest/gtest.h>

#include "commands/explain.h"
#include "testing/expected_messages.h"
#include "testing/hex_bytes.h"

namespace kelvane {
namespace {

using testing::HexByteString;

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string result(text);
  for (size_t at = result.find(from); at != std::string::npos; at = result.find(from, at)) {
    result.replace(at, from.size(), to);
  }
  return result;
}

// Built once: every test reads the same table.
const CommandDecoder& Decoder() {
  static const CommandDecoder decoder;
  return decoder;
}

// The script's lines after its two header lines.
std::vector<std::string> Lines(std::string_view hex) {
  const std::string script = ExplainBytes(HexByteString(hex), Decoder());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = script.find('\n'); end != std::string::npos; end = script.find('\n', start)) {
    lines.push_back(script.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_GE(lines.size(), 2u);
  lines.erase(lines.begin(), lines.begin() + std::min<size_t>(2, lines.size()));
  return lines;
}

// The oracle's bytes, written from the message definitions, come back as the oracle's item,
// values as two upper-case hex digits, and each message is announced as the command does.
TEST(CommandDecoder, EveryCommandOfTheOracleComesBackAsItself) {
  for (const testing::ExpectedMessage& expected : testing::kExpectedMessages) {
    SCOPED_TRACE(expected.item);
    const bool takes_value = expected.bytes.find("vv") != std::string_view::npos;
    for (std::string_view value : {"00", "01", "40", "7F"}) {
      const std::string bytes = Replace(expected.bytes, "vv", value);
      const std::string item =
          std::string(expected.item) + (takes_value ? "=" + std::string(value) : "");
      EXPECT_EQ(Lines(bytes), std::vector<std::string>{item});
      // One message at a time: the announcements, in order.
      std::string announced;
      const std::string message_bytes = HexByteString(bytes);
      for (size_t start = 0; start < message_bytes.size();) {
        const size_t end = message_bytes.find('\xF7', start) + 1;
        if (!announced.empty()) announced += "|";
        announced += Decoder().Announcement(message_bytes.substr(start, end - start));
        start = end;
      }
      EXPECT_EQ(announced, Replace(expected.description, "vv", value));
      if (!takes_value) break;
    }
  }
}

TEST(CommandDecoder, BankSelectsComeBackByChannelAndForAllSixteen) {
  for (const auto& bank : testing::kBankSelectControllers) {
    SCOPED_TRACE(bank[0]);
    const std::string name(bank[0]);
    const std::string controller(bank[1]);
    EXPECT_EQ(Lines("B5 " + controller + " 7F"), std::vector<std::string>{name + "=5=7F"});
    EXPECT_EQ(Lines("BF " + controller + " 00"), std::vector<std::string>{name + "=F=00"});
    std::string all;
    for (char channel : std::string_view("0123456789ABCDEF")) {
      all += std::string("B") + channel + " " + controller + " 7F ";
    }
    EXPECT_EQ(Lines(all), std::vector<std::string>{name + "=*=7F"});
    // Fifteen of the sixteen are fifteen commands; the one after them is the next's start.
    EXPECT_EQ(Lines(all.substr(9)).size(), 15u);
    EXPECT_EQ(Lines(all.substr(9)).front(), name + "=1=7F");
    EXPECT_EQ(Decoder().Announcement(HexByteString("B9 " + controller + " 01")),
              "C=9 " + name + "=01");
  }
}

// What no command sends exactly stays raw: half of a two-part command, parts with different
// values, the two parts the other way round.
TEST(CommandDecoder, OnlyWholeRunsOfACommandsMessagesMakeTheCommand) {
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
  } kCases[] = {
      {"F0 43 10 4C 10 00 0B 40 F7",
       {"F0H 43H 10H 4CH 10H 00H 0BH 40H F7H  // XG parameter change 10 00 0B = 40"}},
      {"F0 43 10 4C 10 00 0B 40 F7 F0 43 10 4C 10 01 0B 41 F7",
       {"F0H 43H 10H 4CH 10H 00H 0BH 40H F7H  // XG parameter change 10 00 0B = 40",
        "F0H 43H 10H 4CH 10H 01H 0BH 41H F7H  // XG parameter change 10 01 0B = 41"}},
      {"F0 43 10 4C 10 01 0B 40 F7 F0 43 10 4C 10 00 0B 40 F7 F0 43 10 4C 10 01 0B 40 F7",
       {"F0H 43H 10H 4CH 10H 01H 0BH 40H F7H  // XG parameter change 10 01 0B = 40",
        "AD_VOLUME=40"}},
      // A real-time byte between the parts: the bytes as sent come first.
      {"F0 43 10 4C 10 00 0B 40 F7 F8 F0 43 10 4C 10 01 0B 40 F7",
       {"F0H 43H 10H 4CH 10H 00H 0BH 40H F7H  // XG parameter change 10 00 0B = 40",
        "F8H  // timing clock",
        "F0H 43H 10H 4CH 10H 01H 0BH 40H F7H  // XG parameter change 10 01 0B = 40"}},
      // Device 1's messages are not the table's (device 0).
      {"F0 43 11 4C 02 01 02 40 F7",
       {"F0H 43H 11H 4CH 02H 01H 02H 40H F7H  // XG parameter change for device 1 02 01 02 = "
        "40"}},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(Lines(test.bytes), test.lines);
  }
}

// The reset and DELAY send no message: nothing is read back as them.
TEST(CommandDecoder, CommandsWithoutAMessageAreNotInTheIndex) {
  for (const DecodedCommand& command : Decoder().commands()) {
    for (std::string_view name : testing::kCommandsWithoutMessage) {
      EXPECT_FALSE(command.text.starts_with(name)) << command.text;
    }
  }
  const DecodedCommand* mode = Decoder().CommandFor(HexByteString("F0 43 10 4C 00 00 7E 00 F7"));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->text, "MODE=XG");
  EXPECT_EQ(mode->own_pause_ms, 500u);  // MODE's settling pause, measured
}

TEST(DescribeMessage, SaysWhatAMessageIs) {
  const struct {
    const char* bytes;
    uint8_t running_status;
    const char* words;
  } kCases[] = {
      {"90 3C 40", 0, "note on, channel 0: 3C 40"},
      {"3E 40", 0x9A, "note on, channel A, running status: 3E 40"},
      {"3E 40", 0, ""},
      {"C5 10", 0, "program change, channel 5: 10"},
      {"E0 00 40", 0, "pitch bend, channel 0: 00 40"},
      {"F8", 0, "timing clock"},
      {"F2 10 00", 0, "song position: 10 00"},
      {"F0 43 10 4C 08 00 07 64 F7", 0, "XG parameter change 08 00 07 = 64"},
      {"F0 43 13 4C 02 01 40 00 00 F7", 0, "XG parameter change for device 3 02 01 40 = 00 00"},
      {"F0 43 30 4C 02 01 00 F7", 0, "XG parameter request 02 01 00"},
      {"F0 43 10 49 01 00 00 01 F7", 0, "Yamaha system exclusive, model 49"},
      {"F0 41 10 42 12 40 01 30 04 0B F7", 0, "GS data set 40 01 30 = 04"},
      {"F0 41 10 42 12 40 01 30 04 0C F7", 0, "GS data set 40 01 30 = 04 (checksum wrong)"},
      {"F0 7E 7F 09 01 F7", 0, "GM system on"},
      {"F0 7F 7F 04 01 00 64 F7", 0, "master volume 00 64"},
      {"F0 7D 01 F7", 0, "system exclusive, manufacturer 7D"},
      {"F0 43 10 4C", 0, "system exclusive, not ended here"},
      {"F4", 0, ""},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(DescribeMessage(HexByteString(test.bytes), 0, test.running_status), test.words);
  }
}

}  // namespace
}  // namespace kelvane
