// Tests for the reverse index: every command of the oracle decoded back to itself, the
// grouping of several messages into one command, and messages described in words.
#include "explain/decoder.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "commands/interpreter.h"
#include "common/hex.h"
#include "explain/explain.h"
#include "testing/expected_messages.h"
#include "testing/hex_bytes.h"

namespace kelvane {
namespace {

using testing::HexByteString;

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

// The announcements of the messages in `bytes` (each ending in F7), joined by "|".
std::string AnnouncementsOf(const CommandDecoder& decoder, const std::string& bytes) {
  std::string announced;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\xF7', start) + 1;
    if (!announced.empty()) announced += "|";
    announced += decoder.Announcement(bytes.substr(start, end - start));
    start = end;
  }
  return announced;
}

bool TakesAnyAddress(std::string_view item) {
  const std::optional<CommandCall> call = ParseItem(item);
  const Command* command = call ? FindCommand(call->name) : nullptr;
  return command != nullptr && command->takes == Takes::kAddressAndData;
}

// The oracle's item for `bytes`: one that is not of a row taking any address when there is
// one (XG_PARAM=020140=0500 comes back as V_TYPE=DELAYLCR), else `item`.
std::pair<std::string, std::string> NamedItemFor(const std::string& item, const std::string& bytes,
                                                 const std::string& description) {
  if (!TakesAnyAddress(item)) return {item, description};
  for (const testing::ExpectedMessage& other : testing::kExpectedMessages) {
    if (other.bytes.find("vv") == std::string_view::npos && !TakesAnyAddress(other.item) &&
        HexByteString(other.bytes) == HexByteString(bytes)) {
      return {std::string(other.item), std::string(other.description)};
    }
  }
  return {item, description};
}

// The oracle's bytes, written from the message definitions, come back as the oracle's item,
// values as two upper-case hex digits (four for a 14-bit value), and each message is
// announced as the command does.
TEST(CommandDecoder, EveryCommandOfTheOracleComesBackAsItself) {
  for (const testing::ExpectedMessage& expected : testing::kExpectedMessages) {
    SCOPED_TRACE(expected.item);
    const bool takes_value = expected.bytes.find("vv") != std::string_view::npos;
    for (std::string_view value : {"00", "01", "40", "7F"}) {
      const std::string bytes = testing::Replaced(expected.bytes, "vv", value);
      const auto [item, description] = NamedItemFor(
          std::string(expected.item) + (takes_value ? std::string("=").append(value) : ""), bytes,
          testing::Replaced(expected.description, "vv", value));
      EXPECT_EQ(Lines(bytes), std::vector<std::string>{item});
      EXPECT_EQ(AnnouncementsOf(Decoder(), HexByteString(bytes)), description);
      if (!takes_value) break;
    }
  }
}

// A part as one digit; all sixteen in order as "*", one announcement each.
TEST(CommandDecoder, EveryPartCommandComesBackByPartAndForAllSixteen) {
  for (const testing::ExpectedPartMessage& expected : testing::kExpectedPartMessages) {
    SCOPED_TRACE(std::string(expected.name) + "=" + std::string(expected.value));
    const bool takes_value = expected.value == "vv";
    for (std::string_view value : {"00", "40", "7F"}) {
      const std::string shown = takes_value ? std::string(value) : std::string(expected.value);
      std::string all;
      std::string announced;
      for (char part : std::string_view("0123456789ABCDEF")) {
        const std::string one = testing::Filled(expected.bytes, std::string(1, part), value);
        all += one + " ";
        if (!announced.empty()) announced += "|";
        announced += testing::Filled(expected.description, std::string(1, part), value);
        if (part == '0' || part == 'F') {
          EXPECT_EQ(Lines(one), std::vector<std::string>{std::string(expected.name) + "=" + part +
                                                         "=" + shown});
        }
      }
      EXPECT_EQ(Lines(all), std::vector<std::string>{std::string(expected.name) + "=*=" + shown});
      EXPECT_EQ(AnnouncementsOf(Decoder(), HexByteString(all)), announced);
      if (!takes_value) break;
    }
  }
}

// A drum note as two digits; every note 0D to 5B in order as "*", one announcement each.
TEST(CommandDecoder, EveryDrumCommandComesBackByNoteAndForAllNotes) {
  for (const testing::ExpectedPartMessage& expected : testing::kExpectedDrumMessages) {
    SCOPED_TRACE(std::string(expected.name) + "=" + std::string(expected.value));
    const std::string value = expected.value == "vv" ? "40" : std::string(expected.value);
    std::string all;
    std::string announced;
    for (unsigned n = 0x0D; n <= 0x5B; ++n) {
      const std::string note = FormatHex(static_cast<uint16_t>(n));
      const std::string one = testing::Filled(expected.bytes, note, value);
      all += one + " ";
      if (!announced.empty()) announced += "|";
      announced += testing::Filled(expected.description, note, value);
      if (n == 0x0D || n == 0x24 || n == 0x5B) {
        EXPECT_EQ(Lines(one),
                  std::vector<std::string>{std::string(expected.name) + "=" + note + "=" + value});
      }
    }
    EXPECT_EQ(Lines(all), std::vector<std::string>{std::string(expected.name) + "=*=" + value});
    EXPECT_EQ(AnnouncementsOf(Decoder(), HexByteString(all)), announced);
  }
  // Not a drum note: the parameter by its address; a wrong checksum: data, described.
  EXPECT_EQ(Lines("F0 43 10 4C 30 5C 02 40 F7"), std::vector<std::string>{"XG_PARAM=305C02=40"});
  EXPECT_EQ(Lines("F0 41 10 42 12 40 11 19 64 33 F7"),
            std::vector<std::string>{"F0H 41H 10H 42H 12H 40H 11H 19H 64H 33H F7H  // GS data set "
                                     "40 11 19 = 64 (checksum wrong)"});
}

// A decoder for device 3 reads device 3's XG and GS messages as commands; device 0's stay
// raw, their comment naming the device.
TEST(CommandDecoder, TheDeviceNumberDecodesItsOwnMessages) {
  const CommandDecoder device3(3);
  const auto lines = [&device3](std::string_view hex) {
    return ExplainBytes(HexByteString(hex), device3).substr(0);
  };
  EXPECT_NE(lines("F0 43 13 4C 02 01 00 01 01 F7").find("\nR_TYPE=HALL2\n"), std::string::npos);
  EXPECT_NE(lines("F0 41 13 42 12 40 01 30 04 0B F7").find("\nGS_REVERB=HALL2\n"),
            std::string::npos);
  EXPECT_NE(lines("F0 43 10 4C 02 01 00 01 01 F7")
                .find("F0H 43H 10H 4CH 02H 01H 00H 01H 01H F7H  // XG parameter change for "
                      "device 0 02 01 00 = 01 01"),
            std::string::npos);
  // The explanation ends by naming the devices it left as data.
  EXPECT_TRUE(lines("F0 43 10 4C 02 01 00 01 01 F7 F0 41 1A 42 12 40 01 30 04 0B F7")
                  .ends_with("// XG or GS messages for device 0 are written as data: --explain "
                             "with --device=0 reads them as commands\n"
                             "// XG or GS messages for device A are written as data: --explain "
                             "with --device=A reads them as commands\n"));
  // Device F too: the note names every device from 0 to F.
  EXPECT_TRUE(lines("F0 43 1F 4C 02 01 00 01 01 F7")
                  .ends_with("// XG or GS messages for device F are written as data: --explain "
                             "with --device=F reads them as commands\n"));
  // Universal messages carry no device number.
  EXPECT_NE(lines("F0 7F 7F 04 01 00 64 F7").find("\nXG_MASTERVOL=64\n"), std::string::npos);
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

// A command of several messages needs all of them, in order: half of AD_VOLUME, parts with
// different values, the parts the other way round are each one parameter change.
TEST(CommandDecoder, OnlyWholeRunsOfACommandsMessagesMakeTheCommand) {
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
  } kCases[] = {
      {"F0 43 10 4C 10 00 0B 40 F7", {"XG_PARAM=10000B=40"}},
      {"F0 43 10 4C 10 00 0B 40 F7 F0 43 10 4C 10 01 0B 41 F7",
       {"XG_PARAM=10000B=40", "XG_PARAM=10010B=41"}},
      {"F0 43 10 4C 10 01 0B 40 F7 F0 43 10 4C 10 00 0B 40 F7 F0 43 10 4C 10 01 0B 40 F7",
       {"XG_PARAM=10010B=40", "AD_VOLUME=40"}},
      // A real-time byte between the parts: the bytes as sent come first.
      {"F0 43 10 4C 10 00 0B 40 F7 F8 F0 43 10 4C 10 01 0B 40 F7",
       {"XG_PARAM=10000B=40", "F8H  // timing clock", "XG_PARAM=10010B=40"}},
      // Device 1's messages are not the table's (device 0).
      {"F0 43 11 4C 02 01 02 40 F7",
       {"F0H 43H 11H 4CH 02H 01H 02H 40H F7H  // XG parameter change for device 1 02 01 02 = "
        "40",
        "// XG or GS messages for device 1 are written as data: --explain with --device=1 reads "
        "them as commands"}},
      // Five data bytes: more than XG_PARAM takes.
      {"F0 43 10 4C 02 01 02 01 02 03 04 05 F7",
       {"F0H 43H 10H 4CH 02H 01H 02H 01H 02H 03H 04H 05H F7H  // XG parameter change 02 01 02 = "
        "01 02 03 04 05"}},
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
