// Tests for the command table against the oracle of expected messages, and "did you mean".
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>

#include "common/hex.h"
#include "testing/expected_messages.h"
#include "testing/hex_bytes.h"
#include "testing/run_fixture.h"

namespace kelvane {
namespace {

using testing::Bytes;
using testing::HexBytes;

// An item without "=" comes back whole, because find gives npos and substr then takes everything:
// "R_TYPE=HALL1" and "R_TYPE" both give "R_TYPE".
std::string NameOf(std::string_view item) { return std::string(item.substr(0, item.find('='))); }

// The tests below compare Out() with the exact text of the item just sent, so they rely on it
// holding nothing from earlier items.
class CommandTableTest : public testing::RunFixture {};

// Each message as the console shows it: the announcement and one dot per byte.
std::string Announcements(std::string_view descriptions, std::string_view bytes) {
  // Walks two lists in step: the descriptions, separated by "|", and the hex text, cut after each
  // F7. Both must hold the same number of messages, in the same order.
  std::string text;
  size_t start = 0;
  std::string_view rest = bytes;
  // The test is <= so that the last description, which has no "|" after it, still gets its turn.
  // There bar equals the size, start becomes size + 1 and the loop ends.
  while (start <= descriptions.size()) {
    const size_t bar = std::min(descriptions.find('|', start), descriptions.size());
    // Every message of the oracle ends in F7.
    const size_t end = rest.find("F7") + 2;
    // The dots count decoded bytes, not characters: "F0 43 10 4C 02 01 02 00 F7" gives nine dots
    // after the fixed "...". From the second message on, the piece begins with the space that
    // followed the previous F7.
    text += "Sending " + std::string(descriptions.substr(start, bar - start)) + "..." +
            std::string(HexBytes(rest.substr(0, end)).size(), '.') + "\n";
    rest.remove_prefix(end);
    start = bar + 1;
  }
  return text;
}

// Runs the oracle rows that need no part, note or channel, and checks both the bytes sent and the
// console text.
TEST_F(CommandTableTest, EveryMessageIsWhatTheOracleSays) {
  for (const testing::ExpectedMessage& expected : testing::kExpectedMessages) {
    SCOPED_TRACE(expected.item);
    // The data-byte range's two ends and a value between them.
    for (std::string_view value : {"00", "40", "7F"}) {
      // "vv" marks the place of a value byte. Such a row is tried with all three values, so it
      // only suits a command that accepts 00, 40 and 7F; one with a narrower range, like V_PAN (01
      // to 7F), would be refused at an end.
      const bool takes_value = expected.bytes.find("vv") != std::string_view::npos;
      // A row without "vv" already holds its complete item, including a fixed value if it has one,
      // so nothing is appended.
      const std::string item =
          std::string(expected.item) + (takes_value ? std::string("=").append(value) : "");
      EXPECT_EQ(Send(item), HexBytes(testing::Replaced(expected.bytes, "vv", value))) << item;
      EXPECT_EQ(Out(), Announcements(testing::Replaced(expected.description, "vv", value),
                                     testing::Replaced(expected.bytes, "vv", value)))
          << item;
      // Without a placeholder the next two values would only repeat the same item.
      if (!takes_value) break;
    }
  }
}

// The oracle's bytes as they go to device number `device`: XG's 1n and GS's device ID 10+n.
std::string ForDevice(std::string_view bytes, char device) {
  // The two patterns differ in their second byte, so neither replacement can touch what the other
  // produced. With device 'A', "F0 43 10" becomes "F0 43 1A"; text that contains neither prefix
  // comes back unchanged.
  return testing::Replaced(testing::Replaced(bytes, "F0 43 10", std::string("F0 43 1") + device),
                           "F0 41 10", std::string("F0 41 1") + device);
}

// A part command's item and what it sends, for part "0" to "F" or "*" (all, in order).
struct PartCase {
  // The command as typed, with "*" kept as it is: "P_VOLUME=*=40".
  std::string item;
  // Expected bytes as hex text, one message after another, with a space after each one so that the
  // next does not run into it.
  std::string bytes;
  // Expected console text, with a separate announcement for each part even when the item says "*".
  std::string out;
};
PartCase PartCaseOf(const testing::ExpectedPartMessage& expected, std::string_view value,
                    char part) {
  PartCase c;
  // The order is name, part, value; the value is written as passed in, so the caller has already
  // replaced "vv" with a real one.
  c.item = std::string(expected.name) + "=" + std::string(1, part) + "=" + std::string(value);
  std::string descriptions;
  for (char p : std::string_view("0123456789ABCDEF")) {
    // A single part lets one pass through, "*" lets all sixteen through in ascending order. The
    // digits are upper case, so part must be too, or the expectation stays empty.
    if (part != '*' && p != part) continue;
    const std::string bytes = testing::Filled(expected.bytes, std::string(1, p), value);
    c.bytes += bytes + " ";
    c.out += Announcements(testing::Filled(expected.description, std::string(1, p), value), bytes);
  }
  return c;
}

// Part 0 and part F are the ends of the range, and "*" checks that the sixteen messages come out
// in order and are announced one by one.
TEST_F(CommandTableTest, PartCommandsSendToPartZeroPartFAndAllSixteen) {
  for (const testing::ExpectedPartMessage& expected : testing::kExpectedPartMessages) {
    SCOPED_TRACE(std::string(expected.name) + "=" + std::string(expected.value));
    for (std::string_view value : {"00", "40", "7F"}) {
      for (char part : {'0', 'F', '*'}) {
        // A row whose value is not "vv" stands for one fixed value, such as a name, and is used as
        // it is.
        const PartCase c =
            PartCaseOf(expected, expected.value == "vv" ? value : expected.value, part);
        EXPECT_EQ(Send(c.item), HexBytes(c.bytes)) << c.item;
        EXPECT_EQ(Out(), c.out) << c.item;
      }
      // The break comes after the part loop, so a row with a fixed value is still tried for 0, F
      // and "*", once each.
      if (expected.value != "vv") break;
    }
  }
  // One hex digit, zero-filled as any value: 5 and 05 are part 5.
  EXPECT_EQ(Send("P_VOLUME=5=64"), HexBytes("F0 43 10 4C 08 05 0B 64 F7"));
  EXPECT_EQ(Send("P_VOLUME=05=64"), HexBytes("F0 43 10 4C 08 05 0B 64 F7"));
}

// A part that is not one hex digit or "*" is refused, never taken as all sixteen, in every
// part family (XG and GS), before the value is read.
TEST_F(CommandTableTest, APartThatIsNotOneHexDigitOrStarIsRefused) {
  // P_MODE takes only names, so "64" would be refused as its value as well. The warning about the
  // part therefore shows that the part is looked at first.
  for (std::string_view name : {"P_VOLUME", "GS_P_LEVEL", "P_MODE"}) {
    // "10" is the first number past F, and "16" is what a decimal count of the parts might
    // suggest. "005" is refused although its number is 5: at most two digits are taken, and with
    // two the first has to be 0.
    for (std::string_view part : {"16", "10", "X", "0G", "**", "005", "-1"}) {
      const std::string item = std::string(name) + "=" + std::string(part) + "=64";
      SCOPED_TRACE(item);
      // Raw data is put in place beforehand so that the check after the send can show that a
      // refused command neither sends nor drops it.
      run.pending_data = "F7";
      EXPECT_EQ(Send(item), Bytes{});
      // A single character is zero-filled before it is checked, and the warning shows the filled
      // form: "X" appears as "0X", while "**" stays as typed.
      const std::string shown = part.size() < 2 ? "0" + std::string(part) : std::string(part);
      EXPECT_EQ(Out(), "WARNING: Invalid part for " + std::string(name) + ": " + shown +
                           " (0 to F, the first part is 0; * for all)\n");
      EXPECT_EQ(run.pending_data, "F7");
    }
  }
}

// The rows this project added take no empty value: each warns in the words of what it takes
// and sends nothing. Every row of the table is tried, so a new row follows by itself; the
// first command set keeps its rule that an empty value is 00.
TEST_F(CommandTableTest, OurCommandsTakeNoEmptyValueTheFirstSetKeepsItsZero) {
  // The exact wording for the different kinds of value, with the value left out in different ways:
  // no "=" at all, nothing after it, only one of two values, or an empty first one
  // ("P_VOLUME==64").
  const struct {
    std::string item;
    std::string warning;
  } cases[] = {
      {"P_VOLUME=64", "P_VOLUME needs a part and a value: P_VOLUME=part=value (part 0 to F or *)"},
      {"P_VOLUME=0=", "P_VOLUME needs a part and a value: P_VOLUME=part=value (part 0 to F or *)"},
      {"P_VOLUME==64", "P_VOLUME needs a part and a value: P_VOLUME=part=value (part 0 to F or *)"},
      {"GS_P_LEVEL=64",
       "GS_P_LEVEL needs a part and a value: GS_P_LEVEL=part=value (part 0 to F or *)"},
      {"D1_LEVEL=40",
       "D1_LEVEL needs a note and a value: D1_LEVEL=note=value (note 0D to 5B or *)"},
      {"GS_PARAM=400130",
       "GS_PARAM needs an address and data: GS_PARAM=address=data (three address bytes, then "
       "one to sixteen data bytes, each 00 to 7F)"},
      {"XG_PARAM=020140",
       "XG_PARAM needs an address and data: XG_PARAM=address=data (three address bytes, then "
       "one to four data bytes, each 00 to 7F)"},
      {"V_RETURN", "V_RETURN needs a value: V_RETURN=value (00 to 7F)"},
      {"V_PAN=", "V_PAN needs a value: V_PAN=value (01 to 7F)"},
      {"EQ_TYPE", "EQ_TYPE needs a name: EQ_TYPE=name"},
      {"V_TYPE", "V_TYPE needs a name: V_TYPE=name"},
      {"XG_REQUEST", "XG_REQUEST needs a value: XG_REQUEST=value (000000 to 7F7F7F)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    run.pending_data = "F7";
    EXPECT_EQ(Send(c.item), Bytes{});
    EXPECT_EQ(Out(), "WARNING: " + c.warning + "\n");
    // A command may only be in this list if its row has empty_value_is_00 set, and the other way
    // round; the loop compares the two for each row that takes a value.
    EXPECT_EQ(run.pending_data, "F7");
  }
  // Every row that takes a value: alone, and with its first value only.
  const std::set<std::string> first_set = {
      "MODE",         "BANK_MSB",     "BANK_LSB",    "DELAY",        "XG_MASTERVOL", "AD_INPUT",
      "AD_MODE",      "AD_VOLUME",    "AD_DRY",      "AD_CHORUS",    "AD_REVERB",    "AD_VARIATION",
      "R_TYPE",       "R_TIME",       "R_DIFFUSION", "R_INITDELAY",  "R_HPF_CUTOFF", "R_LPF_CUTOFF",
      "R_WIDTH",      "R_HEIGHT",     "R_DEPTH",     "R_WALL",       "R_DRYWET",     "R_RETURN",
      "R_PAN",        "R_DELAY",      "R_DENSITY",   "R_REFLECTION", "R_FEEDBACK",   "C_TYPE",
      "C_LFOFREQ",    "C_LFODEPTH",   "C_FEEDBACK",  "C_DELAY",      "C_EQLOWFREQ",  "C_EQLOWGAIN",
      "C_EQHIGHFREQ", "C_EQHIGHGAIN", "C_DRYWET",    "C_RETURN",     "C_PAN",        "C_TOREVERB",
      "C_LFOPHASE",   "C_INPUTMODE"};
  // Counts the rows really tried, so that the test cannot pass merely because the loop skipped
  // nearly everything.
  size_t refused = 0;
  for (const Command& command : kCommands) {
    if (command.takes == Takes::kNothing) continue;
    const std::string name(command.name);
    SCOPED_TRACE(name);
    // Checked in both directions: a new row that sets the flag by mistake fails here, and so does
    // a listed command that loses it.
    EXPECT_EQ(command.empty_value_is_00, first_set.contains(name));
    if (command.empty_value_is_00) continue;
    // What remains after kNothing, kValue and kName are the kinds that need a first value (part,
    // note or address) as well as the data.
    const bool two = command.takes != Takes::kValue && command.takes != Takes::kName;
    // "0D" is a valid note but neither a valid part nor a full address. The "needs" warning is
    // expected for all of them, so a missing second value is reported before the first one is
    // judged. For commands with one value the third item just repeats the bare name.
    for (const std::string& item : {name, name + "=", two ? name + "=0D" : name}) {
      run.pending_data = "F7";
      EXPECT_EQ(Send(item), Bytes{}) << item;
      // Only the start of the warning is compared, since its ending depends on the kind of value;
      // the cases above hold the full texts.
      EXPECT_TRUE(Out().starts_with("WARNING: " + name + " needs ")) << item;
      EXPECT_EQ(run.pending_data, "F7") << item;
    }
    ++refused;
  }
  // A lower bound rather than an exact count, so that adding commands does not break the test.
  EXPECT_GT(refused, 250u);
  // The first set, as stored scripts use it: an empty value is 00.
  run.pending_data.clear();
  // AD_VOLUME sends two messages, and the 00 has to reach both. In "BANK_MSB=3" the 3 is the
  // channel, giving status byte B3, and only the missing second value becomes 00.
  EXPECT_EQ(Send("XG_MASTERVOL"), HexBytes("F0 7F 7F 04 01 00 00 F7"));
  EXPECT_EQ(Send("R_TIME"), HexBytes("F0 43 10 4C 02 01 02 00 F7"));
  EXPECT_EQ(Send("AD_VOLUME"), HexBytes("F0 43 10 4C 10 00 0B 00 F7 F0 43 10 4C 10 01 0B 00 F7"));
  EXPECT_EQ(Send("BANK_MSB=3"), HexBytes("B3 00 00"));
}

// A drum command sends to note 0D, to note 5B, and for "*" to every note 0D to 5B in order,
// announcing the setup and the note.
TEST_F(CommandTableTest, DrumCommandsSendToTheFirstNoteTheLastAndAll) {
  // Goes through the same steps as the part test, with notes instead of parts.
  for (const testing::ExpectedPartMessage& expected : testing::kExpectedDrumMessages) {
    SCOPED_TRACE(std::string(expected.name) + "=" + std::string(expected.value));
    for (std::string_view value : {"00", "40", "7F"}) {
      const std::string shown =
          expected.value == "vv" ? std::string(value) : std::string(expected.value);
      for (std::string_view note : {"0D", "5B", "*"}) {
        std::string bytes;
        std::string out;
        // Both ends are included: 0D to 5B is 13 to 91, so "*" expects 79 messages in ascending
        // order.
        for (unsigned n = 0x0D; n <= 0x5B; ++n) {
          const std::string hex = FormatHex(static_cast<uint16_t>(n));
          // Notes are compared as text, so FormatHex has to give two upper-case digits here, "0D"
          // and not "D" or "0d".
          if (note != "*" && note != hex) continue;
          const std::string one = testing::Filled(expected.bytes, hex, shown);
          bytes += one + " ";
          out += Announcements(testing::Filled(expected.description, hex, shown), one);
        }
        const std::string item = std::string(expected.name) + "=" + std::string(note) + "=" + shown;
        EXPECT_EQ(Send(item), HexBytes(bytes)) << item;
        EXPECT_EQ(Out(), out) << item;
      }
      if (expected.value != "vv") break;
    }
  }
}

// The messages the fact sheet derives by hand, checksums included: the GS block of the tenth
// part is 0, of the first 1.
TEST_F(CommandTableTest, TheSheetsOwnExamplesAreSentAsWritten) {
  // The byte before F7 in the GS rows is a checksum that brings the address, the data and itself
  // to a multiple of 80 hex. For GS_P_RHYTHM=9=00, 40+10+15+00 is 65, and 80-65 is 1B. For
  // GS_P_LEVEL=0=64 the sum is CE, which leaves 4E, and 80-4E is 32. The block digit shifts parts
  // 0 to 8 up by one (part 1 is block 2), gives part 9 block 0 and leaves A to F as they are.
  const struct {
    const char* item;
    const char* bytes;
  } cases[] = {
      {"P_RCVCHANNEL=9=0F", "F0 43 10 4C 08 09 04 0F F7"},
      {"P_SCALEE=0=36", "F0 43 10 4C 08 00 45 36 F7"},
      {"GS_P_RHYTHM=9=00", "F0 41 10 42 12 40 10 15 00 1B F7"},
      {"GS_P_RHYTHM=1=01", "F0 41 10 42 12 40 12 15 01 18 F7"},
      {"GS_P_RHYTHM=A=01", "F0 41 10 42 12 40 1A 15 01 10 F7"},
      {"GS_P_BENDRANGE=0=4C", "F0 41 10 42 12 40 21 10 4C 43 F7"},
      {"GS_P_LEVEL=0=64", "F0 41 10 42 12 40 11 19 64 32 F7"},
      {"GS_P_RCVCHANNEL=0=OFF", "F0 41 10 42 12 40 11 02 10 1D F7"},
      {"GS_P_KEYSHIFT=A=34", "F0 41 10 42 12 40 1A 16 34 5C F7"},
      {"GS_P_TONE=9=0019", "F0 41 10 42 12 40 10 00 00 19 17 F7"},
      {"GS_P_TONE=0=0019", "F0 41 10 42 12 40 11 00 00 19 16 F7"},
      {"D1_LEVEL=24=7F", "F0 43 10 4C 30 24 02 7F F7"},
      {"D2_PAN=2A=4D", "F0 43 10 4C 31 2A 04 4D F7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(Send(c.item), HexBytes(c.bytes));
  }
  // The device number changes only the third byte, 10 to 1B. The GS checksum stays 17 as in the
  // table above, because the sum begins at the address.
  run.device_number = 0xB;
  EXPECT_EQ(Send("GS_P_TONE=9=0019"), HexBytes("F0 41 1B 42 12 40 10 00 00 19 17 F7"));
  EXPECT_EQ(Send("D2_LEVEL=5B=01"), HexBytes("F0 43 1B 4C 31 5B 02 01 F7"));
}

TEST_F(CommandTableTest, EveryXgAndGsMessageGoesToTheDeviceNumber) {
  // Must agree with the 'A' given to ForDevice below, which builds the expected bytes from the
  // oracle's text for device 0.
  run.device_number = 0xA;
  for (const testing::ExpectedMessage& expected : testing::kExpectedMessages) {
    SCOPED_TRACE(expected.item);
    const bool takes_value = expected.bytes.find("vv") != std::string_view::npos;
    const std::string item = std::string(expected.item) + (takes_value ? "=40" : "");
    // Universal messages (F0 7E 7F, F0 7F 7F) and control changes keep their bytes.
    EXPECT_EQ(Send(item), HexBytes(ForDevice(testing::Replaced(expected.bytes, "vv", "40"), 'A')));
  }
  for (const testing::ExpectedPartMessage& expected : testing::kExpectedPartMessages) {
    SCOPED_TRACE(expected.name);
    // One part in the middle is enough here, as the range of parts has its own test; only the
    // device byte is of interest.
    const PartCase c = PartCaseOf(expected, expected.value == "vv" ? "40" : expected.value, '3');
    EXPECT_EQ(Send(c.item), HexBytes(ForDevice(c.bytes, 'A')));
  }
  // The low digit of B0 is the MIDI channel from the item, so device number A must not show up in
  // it.
  EXPECT_EQ(Send("BANK_MSB=0=01"), HexBytes("B0 00 01"));
}

TEST_F(CommandTableTest, ValuesOutsideTheirRuleAreRefused) {
  // The same rule text is expected whether the address or the data is wrong; only the offending
  // piece shown before it differs.
  const std::string kAddressData =
      "three address bytes, then one to four data bytes, each 00 to 7F, hexadecimal";
  const std::string kGsAddressData =
      "three address bytes, then one to sixteen data bytes, each 00 to 7F, hexadecimal";
  // Most values lie just outside their range, such as 4000 after 3FFF or 27 before 28. Others have
  // a fitting number but the wrong count of digits: XG_MASTERTUNE=400 is refused although 0400 is
  // in range. GS_P_TONE=0=0080 is below 7F7F but fails because its second byte is over 7F.
  // Thirty-four digits are seventeen bytes, one too many. With both note and value wrong, as in
  // D1_LEVEL=5C=80, the note is the one reported.
  const struct {
    std::string item;
    std::string warning;
  } cases[] = {
      {"V_PAN=00", "Invalid value for V_PAN: 00 (01 to 7F, hexadecimal)"},
      {"V_PART=10", "Invalid value for V_PART: 10 (00 to 0F or OFF, hexadecimal)"},
      {"V_PART=ON", "Invalid value for V_PART: ON (00 to 0F or OFF, hexadecimal)"},
      {"V_PARAM1=4000", "Invalid value for V_PARAM1: 4000 (0000 to 3FFF, hexadecimal)"},
      {"V_PARAM1=0D0",
       "Invalid value for V_PARAM1: 0D0 (0000 to 3FFF, hexadecimal)"},  // four digits
      {"V_PARAM1=0D050", "Invalid value for V_PARAM1: 0D050 (0000 to 3FFF, hexadecimal)"},
      {"V_PARAM11=80", "Invalid value for V_PARAM11: 80 (00 to 7F, hexadecimal)"},
      {"V_TYPE=DELAYLCR2", "Unknown variation type: DELAYLCR2 (did you mean DELAYLCR?)"},
      {"V_CONNECT=BOTH", "Unknown variation connection: BOTH"},
      {"XG_MASTERTUNE=0800", "Invalid value for XG_MASTERTUNE: 0800 (0000 to 07FF, hexadecimal)"},
      {"XG_MASTERTUNE=400", "Invalid value for XG_MASTERTUNE: 400 (0000 to 07FF, hexadecimal)"},
      {"XG_DRUMRESET=02", "Invalid value for XG_DRUMRESET: 02 (00 to 01, hexadecimal)"},
      {"XG_TRANSPOSE=4041", "Invalid value for XG_TRANSPOSE: 4041 (00 to 7F, hexadecimal)"},
      {"P_BENDRANGE=0=27", "Invalid value for P_BENDRANGE: 27 (28 to 58, hexadecimal)"},
      {"P_BENDRANGE=*=59", "Invalid value for P_BENDRANGE: 59 (28 to 58, hexadecimal)"},
      {"P_DETUNE=0=100", "Invalid value for P_DETUNE: 100 (00 to FF, hexadecimal)"},
      {"P_MODE=0=DRUMS3", "Unknown part mode: DRUMS3 (did you mean DRUMS1?)"},
      {"P_MODE=0=01", "Unknown part mode: 01"},  // names only
      {"P_VOLUME=0=80", "Invalid value for P_VOLUME: 80 (00 to 7F, hexadecimal)"},
      {"XG_PARAM=0201=00",
       "Invalid value for XG_PARAM: 0201 (" + kAddressData + ")"},  // three address bytes
      {"XG_PARAM=02014000=00", "Invalid value for XG_PARAM: 02014000 (" + kAddressData + ")"},
      {"XG_PARAM=020180=00", "Invalid value for XG_PARAM: 020180 (" + kAddressData + ")"},
      {"XG_PARAM=020140=050", "Invalid value for XG_PARAM: 050 (" + kAddressData + ")"},
      {"XG_PARAM=020140=0102030405",
       "Invalid value for XG_PARAM: 0102030405 (" + kAddressData + ")"},  // one to four
      {"XG_PARAM=020140=0580", "Invalid value for XG_PARAM: 0580 (" + kAddressData + ")"},
      {"GS_PARAM=400130=80", "Invalid value for GS_PARAM: 80 (" + kGsAddressData + ")"},
      {"GS_PARAM=40013=04", "Invalid value for GS_PARAM: 40013 (" + kGsAddressData + ")"},
      {"GS_PARAM=401110=" + std::string(34, '1'),
       "Invalid value for GS_PARAM: " + std::string(34, '1') + " (" + kGsAddressData +
           ")"},  // one to sixteen
      {"GS_REVERB=HALL3", "Unknown GS reverb macro: HALL3 (did you mean HALL1?)"},
      {"D1_LEVEL=5C=7F", "Invalid note for D1_LEVEL: 5C (0D to 5B, hexadecimal; * for all)"},
      {"D1_LEVEL=0C=7F", "Invalid note for D1_LEVEL: 0C (0D to 5B, hexadecimal; * for all)"},
      {"D2_PAN=024=40", "Invalid note for D2_PAN: 024 (0D to 5B, hexadecimal; * for all)"},
      {"D2_PAN=X=40", "Invalid note for D2_PAN: 0X (0D to 5B, hexadecimal; * for all)"},
      {"D1_LEVEL=5C=80", "Invalid note for D1_LEVEL: 5C (0D to 5B, hexadecimal; * for all)"},
      {"D1_KEYASSIGN=24=02", "Invalid value for D1_KEYASSIGN: 02 (00 to 01, hexadecimal)"},
      {"D1_LEVEL=*=80", "Invalid value for D1_LEVEL: 80 (00 to 7F, hexadecimal)"},
      {"P_RCVNOTE=*=02", "Invalid value for P_RCVNOTE: 02 (00 to 01, hexadecimal)"},
      {"P_ELEMRESERVE=0=21", "Invalid value for P_ELEMRESERVE: 21 (00 to 20, hexadecimal)"},
      {"P_AC1CONTROLLER=0=60", "Invalid value for P_AC1CONTROLLER: 60 (00 to 5F, hexadecimal)"},
      {"P_VELLOW=0=00", "Invalid value for P_VELLOW: 00 (01 to 7F, hexadecimal)"},
      {"GS_P_TONE=0=0080",
       "Invalid value for GS_P_TONE: 0080 (0000 to 7F7F, each byte 00 to 7F, hexadecimal)"},
      {"GS_P_TONE=0=19",
       "Invalid value for GS_P_TONE: 19 (0000 to 7F7F, each byte 00 to 7F, hexadecimal)"},
      {"GS_P_RHYTHM=0=03", "Invalid value for GS_P_RHYTHM: 03 (00 to 02, hexadecimal)"},
      {"GS_P_RCVCHANNEL=0=10",
       "Invalid value for GS_P_RCVCHANNEL: 10 (00 to 0F or OFF, hexadecimal)"},
      {"GS_MASTERTUNE=0017", "Invalid value for GS_MASTERTUNE: 0017 (0018 to 07E8, hexadecimal)"},
      {"GS_KEYSHIFT=59", "Invalid value for GS_KEYSHIFT: 59 (28 to 58, hexadecimal)"},
      {"EQ_TYPE=POP", "Unknown EQ type: POP (did you mean POPS?)"},
      {"EQ_GAIN3=4D", "Invalid value for EQ_GAIN3: 4D (34 to 4C, hexadecimal)"},
      {"EQ_FREQ5=3D", "Invalid value for EQ_FREQ5: 3D (00 to 3C, hexadecimal)"},
      {"I1_WPARAM1=4000", "Invalid value for I1_WPARAM1: 4000 (0000 to 3FFF, hexadecimal)"},
      {"GS_CHORUS=CHORUS5", "Unknown GS chorus macro: CHORUS5 (did you mean CHORUS1?)"},
      {"GS_REVERBLEVEL=80", "Invalid value for GS_REVERBLEVEL: 80 (00 to 7F, hexadecimal)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    run.pending_data = "F7";
    EXPECT_EQ(Send(c.item), testing::Bytes{});
    // The whole output is compared, so a refused "*" item such as D1_LEVEL=*=80 must warn once,
    // not once per note, and announce nothing.
    EXPECT_EQ(Out(), "WARNING: " + std::string(c.warning) + "\n");
    EXPECT_EQ(run.pending_data, "F7");  // raw data waiting stays waiting
  }
}

TEST_F(CommandTableTest, TheTableHoldsExactlyTheCommandsOfTheOracle) {
  // A set, because a command with named values has one oracle row per name, and these must count
  // as one command.
  std::set<std::string> oracle;
  for (const auto& expected : testing::kExpectedMessages) oracle.insert(NameOf(expected.item));
  for (const auto& expected : testing::kExpectedPartMessages) oracle.emplace(expected.name);
  for (const auto& expected : testing::kExpectedDrumMessages) oracle.emplace(expected.name);
  for (std::string_view name : testing::kCommandsWithoutMessage) oracle.emplace(name);
  for (const auto& request : testing::kRequestCommands) oracle.emplace(request.item);
  // The first entry of a bank row is the command's name, the second its controller number in hex.
  for (const auto& bank : testing::kBankSelectControllers) oracle.emplace(bank[0]);
  std::set<std::string> table;
  for (const Command& command : kCommands) {
    // emplace reports false for a name already present. Without this check a doubled row would
    // vanish in the set and the comparison below would still pass.
    EXPECT_TRUE(table.emplace(command.name).second) << command.name << " twice";
  }
  // Equality works both ways: a command added to the table needs an oracle entry, and an oracle
  // entry needs a command.
  EXPECT_EQ(table, oracle);
}

TEST_F(CommandTableTest, NamedValuesAreExactlyTheOraclesNames) {
  for (const Command& command : kCommands) {
    if (command.takes != Takes::kName) continue;
    SCOPED_TRACE(command.name);
    std::set<std::string> oracle;
    for (const auto& expected : testing::kExpectedMessages) {
      if (NameOf(expected.item) == command.name) {
        // Skips the name and the "=", leaving the value's name. The oracle row of such a command
        // has to contain "=", since for a bare name the start would lie past the end and substr
        // would throw.
        oracle.insert(std::string(expected.item.substr(command.name.size() + 1)));
      }
    }
    std::set<std::string> names;
    for (const NamedMessage& row : command.names) names.emplace(row.name);
    EXPECT_EQ(names, oracle);
  }
}

// A name that a numeric command also takes (V_PART=OFF, P_MODE=0=DRUM) is one the oracle
// tries.
TEST_F(CommandTableTest, EveryValueNameIsTried) {
  // Holds complete items rather than names, so that a value name counts only together with its own
  // command.
  std::set<std::string> oracle;
  for (const auto& expected : testing::kExpectedMessages) oracle.emplace(expected.item);
  for (const auto& expected : testing::kExpectedPartMessages) {
    // The part is left out, giving "P_MODE=DRUM" rather than "P_MODE=0=DRUM", to match the text
    // built from the table below.
    oracle.insert(std::string(expected.name) + "=" + std::string(expected.value));
  }
  for (const Command& command : kCommands) {
    if (command.takes == Takes::kName) continue;  // above
    for (const NamedMessage& row : command.names) {
      // Checked in one direction only, because the oracle also holds many items that have no value
      // name in the table.
      EXPECT_TRUE(oracle.contains(std::string(command.name) + "=" + std::string(row.name)))
          << command.name << "=" << row.name;
    }
  }
}

TEST_F(CommandTableTest, BankSelectFollowsItsChannelRule) {
  for (const auto& bank : testing::kBankSelectControllers) {
    SCOPED_TRACE(bank[0]);
    const std::string name(bank[0]);
    const std::string controller(bank[1]);
    // The channel becomes the low digit of the status byte and the controller number follows:
    // channel 9 gives B9. The three bytes add three dots to the fixed three.
    EXPECT_EQ(Send(name + "=9=7F"), HexBytes("B9 " + controller + " 7F"));
    EXPECT_EQ(Out(), "Sending C=9 " + name + "=7F......\n");
    std::string all;
    for (char channel : std::string_view("0123456789ABCDEF")) {
      all += std::string("B") + channel + " " + controller + " 01 ";
    }
    EXPECT_EQ(Send(name + "=*=01"), HexBytes(all));
    // Unlike the part commands, "*" is announced in a single line with C=*: sixteen messages of
    // three bytes make the 48 dots.
    EXPECT_EQ(Out(), "Sending C=* " + name + "=01..." + std::string(48, '.') + "\n");
  }
}

TEST(SuggestCommand, NamesTheClosestCommand) {
  // The third column of reasoning is the distance: "DELAYY1" is two edits from DELAY and still
  // gets a suggestion, while "FADES" at three gets none. nullopt means that nothing is suggested.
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
  // Against an empty string the distance is the length of the other one, as each letter is one
  // deletion: four for MODE.
  EXPECT_EQ(DamerauLevenshtein("", ""), 0u);
  EXPECT_EQ(DamerauLevenshtein("MODE", ""), 4u);
  EXPECT_EQ(DamerauLevenshtein("MODE", "MOED"), 1u);
  // CA becomes AC by the swap, then ABC by putting B between the swapped letters. The restricted
  // variant, which may not edit a swapped pair again, would give 3.
  EXPECT_EQ(DamerauLevenshtein("CA", "ABC"), 2u);  // unrestricted: a transposition, then an insert
  // K to S, E to I, and a G added at the end.
  EXPECT_EQ(DamerauLevenshtein("KITTEN", "SITTING"), 3u);
}

}  // namespace
}  // namespace kelvane
