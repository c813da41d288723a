// The state model against hand-made messages, the blocks of bulk dumps, --changes against
// the fact sheet's examples, and the round trip of random parameter streams.
#include "explain/settings.h"

#include <gtest/gtest.h>

#include <random>

#include "system/system_files.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/memory_console.h"

namespace kelvane {
namespace {

using testing::HexByteString;

// The decoder is built once, on first use, and lives to the end of the program. SettingsWriter
// keeps a reference to the decoder it is given, so the writers made in these tests rely on that
// lifetime.
const CommandDecoder& Decoder() {
  static const CommandDecoder decoder(0);
  return decoder;
}

// The text the command table gives the one message `hex`: the oracle's bytes, named by the
// table, so that a row added later renames a line without breaking the case.
std::string Named(std::string_view hex) {
  // A message without a row in the table fails the case here and gives an empty text, so the null
  // pointer is not followed and the other cases still run.
  const DecodedCommand* command = Decoder().CommandFor(HexByteString(hex));
  EXPECT_NE(command, nullptr) << hex;
  return command ? command->text : "";
}

// Each string must be one complete message, since Apply takes one at a time. The model is for
// device 0, which XG messages here address with 10 as their third byte; 11 there means device 1
// and sets nothing.
SynthesizerState StateOf(const std::vector<std::string_view>& messages) {
  SynthesizerState state(0);
  for (std::string_view hex : messages) state.Apply(HexByteString(hex));
  return state;
}

std::vector<std::string> LinesOf(const std::vector<std::string_view>& messages,
                                 bool changes_only = false) {
  return SettingsWriter(Decoder()).Lines(StateOf(messages), changes_only);
}

// An XG bulk dump of `data` at `address`, its count and checksum by the fact sheet's rule.
std::string Dump(std::string_view address, const std::string& data) {
  // The body is what the checksum covers: two count bytes, three address bytes and the data. Both
  // count bytes are filled in below.
  std::string body =
      HexByteString("00") + static_cast<char>(data.size()) + HexByteString(address) + data;
  // The count goes out as two 7-bit halves, high half first, so 41 data bytes give 00 29.
  body[0] = static_cast<char>(data.size() >> 7);
  body[1] = static_cast<char>(data.size() & 0x7F);
  // Body and checksum together must add up to a multiple of 128. Forty bytes of 40 at 08 00 00 sum
  // to 40 + 8 + 2560 = 2608, which leaves 48, so the checksum is 80 (50 hex). The outer modulo
  // turns 128 into 0 when nothing is left over; 80 hex would not be a data byte.
  unsigned sum = 0;
  for (char byte : body) sum += static_cast<uint8_t>(byte);
  return HexByteString("F0 43 00 4C") + body + static_cast<char>((128 - sum % 128) % 128) + '\xF7';
}

TEST(SynthesizerState, EachKindOfChange) {
  // Each row feeds its messages to a fresh state and expects the exact lines in their exact order.
  // That order is by address, not by arrival: in the drum setup row the volume at 08 00 0B arrives
  // last but is written first, and the reset at 00 00 7D moves down to stand before 31 24 02. The
  // value 60 set before that reset is gone, while the 50 set after it stays.
  const struct {
    const char* what;
    std::vector<std::string_view> messages;
    std::vector<std::string> lines;
  } kCases[] = {
      {"a parameter set twice, once with its last value",
       {"F0 43 10 4C 08 03 0B 50 F7", "F0 43 10 4C 08 03 0B 51 F7"},
       {"P_VOLUME=3=51"}},
      {"a change of two bytes walks the addresses upward",
       {"F0 43 10 4C 08 00 0B 64 40 F7"},
       {"P_VOLUME=0=64", Named("F0 43 10 4C 08 00 0C 40 F7")}},
      {"a reset in the middle forgets what came before it",
       {"F0 43 10 4C 08 01 0B 20 F7", "F0 43 10 4C 00 00 7E 00 F7",
        "F0 43 10 4C 02 01 00 01 01 F7"},
       {"MODE=XG", "R_TYPE=HALL2"}},
      {"half of a two-byte parameter stays alone, both halves make the parameter",
       {"F0 43 10 4C 02 01 20 41 F7", "F0 43 10 4C 02 01 00 01 F7", "F0 43 10 4C 02 01 01 01 F7"},
       {"R_TYPE=HALL2", "XG_PARAM=020120=41"}},
      {"All Parameter Reset sets the XG defaults as XG System On does",
       {"F0 43 10 4C 00 00 7F 00 F7", "F0 43 10 4C 00 00 06 34 F7"},
       {"MODE=XG", "XG_TRANSPOSE=34"}},
      {"GS reset and a data set; a data set with a wrong checksum is kept as data",
       {"F0 41 10 42 12 40 00 7F 00 41 F7", "F0 41 10 42 12 40 01 30 04 0B F7",
        "F0 41 10 42 12 40 01 33 40 4D F7"},
       {"MODE=GS", "GS_REVERB=HALL2",
        "F0H 41H 10H 42H 12H 40H 01H 33H 40H 4DH F7H  // GS data set 40 01 33 = 40 (checksum "
        "wrong)"}},
      {"a bank select takes effect at the next program change",
       {"B0 00 05", "B0 20 02", "C0 10"},
       {Named("F0 43 10 4C 08 00 01 05 F7"), Named("F0 43 10 4C 08 00 02 02 F7"),
        Named("F0 43 10 4C 08 00 03 10 F7")}},
      {"a bank select with no program change after it stays as it was",
       {"B1 00 05", "B1 00 06"},
       {"BANK_MSB=1=06"}},
      {"a program change sets every part that receives its channel",
       {"F0 43 10 4C 08 02 04 00 F7", "C0 10"},
       {Named("F0 43 10 4C 08 00 03 10 F7"), Named("F0 43 10 4C 08 02 03 10 F7"),
        "P_RCVCHANNEL=2=00"}},
      {"a program change on a drum part sets its drum setup back",
       {"F0 43 10 4C 30 24 02 50 F7", "F0 43 10 4C 31 24 02 50 F7", "C9 01"},
       {Named("F0 43 10 4C 08 09 03 01 F7"), Named("F0 43 10 4C 31 24 02 50 F7")}},
      {"GM System On resets the drum setups too",
       {"F0 43 10 4C 30 24 02 50 F7", "F0 7E 7F 09 01 F7"},
       {"MODE=GM"}},
      {"a drum setup reset stands right before its setup",
       {"F0 43 10 4C 31 24 02 60 F7", "F0 43 10 4C 00 00 7D 01 F7", "F0 43 10 4C 31 24 02 50 F7",
        "F0 43 10 4C 08 00 0B 10 F7"},
       {"P_VOLUME=0=10", Named("F0 43 10 4C 00 00 7D 01 F7"), Named("F0 43 10 4C 31 24 02 50 F7")}},
      {"what sets no parameter follows in its order, as data with its comment",
       {"90 3C 40", "F0 43 11 4C 08 00 0B 10 F7", "F0 43 10 4C 08 00 0B 10 F7"},
       {"P_VOLUME=0=10", "90H 3CH 40H  // note on, channel 0: 3C 40",
        "F0H 43H 11H 4CH 08H 00H 0BH 10H F7H  // XG parameter change for device 1 08 00 0B = 10"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LinesOf(c.messages), c.lines);
  }
}

TEST(SynthesizerState, ReadsEveryBlockOfADump) {
  // Sizes are in decimal and count data bytes only. The block at 00 00 00 is listed twice because
  // both of its lengths, 7 and 6, must be taken.
  const struct {
    std::string_view address;
    size_t count;
  } kBlocks[] = {{"00 00 00", 7},  {"00 00 00", 6},  {"02 01 00", 14}, {"02 01 10", 6},
                 {"02 01 20", 15}, {"02 01 30", 6},  {"02 01 40", 33}, {"02 01 70", 6},
                 {"08 0F 00", 41}, {"08 03 30", 63}, {"30 0D 00", 16}, {"31 5B 00", 16}};
  for (const auto& block : kBlocks) {
    SCOPED_TRACE(std::string(block.address) + ", " + std::to_string(block.count) + " bytes");
    std::string data;
    // The values climb by one, so a byte stored at a wrong address shows up. The longest block
    // ends at 11 + 3E = 4F hex, still below 80 as a data byte must be.
    for (size_t k = 0; k < block.count; ++k) data += static_cast<char>(0x11 + k);
    SynthesizerState state(0);
    state.Apply(Dump(block.address, data));
    EXPECT_TRUE(state.unmodelled().empty());
    // The three address bytes joined and read as hex give the key the model uses: "02 01 40"
    // becomes 020140. Adding an offset to it is enough, as no block in the table runs past 7F in
    // its last address byte.
    const uint32_t start = static_cast<uint32_t>(std::stoul(
        std::string(block.address.substr(0, 2)) + std::string(block.address.substr(3, 2)) +
            std::string(block.address.substr(6, 2)),
        nullptr, 16));
    std::map<uint32_t, uint8_t> expected;
    for (size_t k = 0; k < block.count; ++k) expected[start + k] = static_cast<uint8_t>(0x11 + k);
    // Comparing whole maps also catches addresses set beyond the end of the block.
    EXPECT_EQ(state.values(AddressSpace::kXg), expected);
  }
  // A block of another size, an unknown block and a wrong checksum: kept as data.
  std::string wrong = Dump("08 00 00", std::string(41, '\x40'));
  // The byte before the closing F7 is the checksum. Flipping its lowest bit makes it wrong but
  // keeps it below 80 hex, so the message is still a well-formed SysEx of the right size for its
  // block.
  wrong[wrong.size() - 2] ^= 1;
  for (const std::string& dump : {Dump("08 00 00", std::string(40, '\x40')),
                                  Dump("02 40 00", std::string(21, '\x40')), wrong}) {
    SynthesizerState state(0);
    state.Apply(dump);
    EXPECT_TRUE(state.values(AddressSpace::kXg).empty());
    ASSERT_EQ(state.unmodelled().size(), 1u);
    // The dump must come back byte for byte, and none of its data may have reached the parameters.
    EXPECT_EQ(state.unmodelled()[0].bytes, dump);
  }
}

// The fact sheet's own dumps at their defaults: what stays in is what the sheet does not
// confirm (08 nn 06 and 24-28; the drum notes' own values).
TEST(SettingsChanges, LeavesOutOnlyConfirmedDefaults) {
  const std::string part_block =
      "F0 43 00 4C 00 29 08 00 00 02 00 00 00 00 01 01 00 40 08 00 64 40 40 40 00 7F 7F 00 28 00 "
      "40 40 40 40 40 40 40 40 40 40 40 0A 00 00 42 40 40 00 00 00 2D F7";
  // Of the 41 bytes, from 08 00 00 to 08 00 28, only these six may stay. No reset comes first, so
  // defaults are left out without one too.
  EXPECT_EQ(LinesOf({part_block}, true),
            (std::vector<std::string>{
                Named("F0 43 10 4C 08 00 06 01 F7"), Named("F0 43 10 4C 08 00 24 40 F7"),
                Named("F0 43 10 4C 08 00 25 40 F7"), Named("F0 43 10 4C 08 00 26 00 F7"),
                Named("F0 43 10 4C 08 00 27 00 F7"), Named("F0 43 10 4C 08 00 28 00 F7")}));
  const std::string drum_note =
      "F0 43 00 4C 00 10 30 24 00 40 40 7F 00 40 20 20 7F 00 00 01 40 40 40 40 40 5D F7";
  EXPECT_EQ(LinesOf({drum_note}, true).size(), 6u);  // 02-06 and 09 depend on the kit
  // The same note of drum setup 2 (31 24 ...), its checksum one less.
  const std::string drum_2_note =
      "F0 43 00 4C 00 10 31 24 00 40 40 7F 00 40 20 20 7F 00 00 01 40 40 40 40 40 5C F7";
  EXPECT_EQ(LinesOf({drum_2_note}, true).size(), 6u);
  // Per-part defaults: the tenth part is the drum part, each part receives its own channel.
  EXPECT_TRUE(LinesOf({"F0 43 10 4C 08 09 07 02 F7", "F0 43 10 4C 08 09 01 7F F7",
                       "F0 43 10 4C 08 05 04 05 F7", "F0 43 10 4C 08 05 07 00 F7"},
                      true)
                  .empty());
  // The mode at 07 is sent before the channel at 04, but the lines follow the addresses. Channel
  // 05 would have been left out as the default of part 5; 09 is not.
  EXPECT_EQ(LinesOf({"F0 43 10 4C 08 05 07 02 F7", "F0 43 10 4C 08 05 04 09 F7"}, true),
            (std::vector<std::string>{"P_RCVCHANNEL=5=09", "P_MODE=5=DRUMS1"}));
  // One value of each block changed: each stays, the rest of the block goes.
  EXPECT_EQ(LinesOf({"F0 43 10 4C 00 00 7E 00 F7", "F0 43 10 4C 00 00 06 40 F7",
                     "F0 43 10 4C 00 00 06 41 F7", "F0 43 10 4C 02 01 0C 40 F7",
                     "F0 43 10 4C 02 01 0C 50 F7", "F0 43 10 4C 08 00 0B 64 F7",
                     "F0 41 10 42 12 40 11 22 28 65 F7", "F0 41 10 42 12 40 11 22 30 5D F7"},
                    true),
            (std::vector<std::string>{"MODE=XG", "XG_TRANSPOSE=41", "R_RETURN=50",
                                      Named("F0 41 10 42 12 40 11 22 30 5D F7")}));
}

// A random stream of what the model takes (and some of what it does not).
std::string RandomStream(std::mt19937& random) {
  // The remainder is taken directly because the standard fixes what mt19937 yields for a seed but
  // leaves the algorithm of uniform_int_distribution to the library. By default, byte() stays in
  // 00 to 7F, the range of a MIDI data byte.
  auto pick = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto byte = [&](unsigned n = 0x80) { return static_cast<char>(pick(n)); };
  // The pick(14) below must match the number of starts here. Some starts with a short width leave
  // half a parameter, such as one byte at 02 01 00 where R_TYPE takes two.
  const std::string_view kXgStarts[] = {"00 00 00", "00 00 06", "02 01 00", "02 01 20", "02 01 40",
                                        "02 01 42", "02 01 5B", "08 00 09", "08 09 03", "08 05 04",
                                        "08 09 07", "30 24 00", "31 40 05", "02 40 00"};
  // Address and size, the size in hex: 0E, 29, 3F and 10 are 14, 41, 63 and 16 bytes, lengths the
  // model takes as whole blocks.
  const std::string_view kBlocks[][2] = {
      {"02 01 00", "0E"}, {"08 02 00", "29"}, {"08 09 30", "3F"}, {"30 24 00", "10"}};
  std::string stream;
  // A stream has 5 to 44 rounds. Every round starts with a status byte, so the reader takes the
  // file as bytes; a first byte below 80 hex would make it a script.
  for (unsigned n = 0, count = 5 + pick(40); n < count; ++n) {
    // Four of the ten values fall to the default, so plain parameter changes are the most frequent
    // kind.
    switch (pick(10)) {
      case 0:
        stream += HexByteString(pick(3) == 0 ? "F0 41 10 42 12 40 00 7F 00 41 F7"
                                             : "F0 43 10 4C 00 00 7E 00 F7");
        break;
      case 1: {
        const auto& block = kBlocks[pick(4)];
        std::string data;
        for (unsigned k = 0, size = std::stoul(std::string(block[1]), nullptr, 16); k < size; ++k) {
          data += byte();
        }
        stream += Dump(block[0], data);
        break;
      }
      case 2: {
        const uint8_t channel = static_cast<uint8_t>(pick(16));
        stream += static_cast<char>(0xB0 | channel);
        // A char is appended, not a string literal, because "\x00" as a C string would add
        // nothing. 00 selects the bank MSB and 20 the LSB.
        stream += pick(2) ? '\x00' : '\x20';
        stream += byte();
        // Without a program change the bank select stays pending. A later program change on its
        // channel may take it, a later bank select may replace it, or it is left over at the end.
        if (pick(2)) stream += std::string{static_cast<char>(0xC0 | channel), byte()};
        break;
      }
      case 3: {
        std::string summed = HexByteString(pick(2) ? "40 01 30" : "40 11 19") + byte(8);
        // The same checksum rule over address and value: 40 01 30 with value 04 sums to 117, which
        // gives 11, or 0B.
        unsigned sum = 0;
        for (char b : summed) sum += static_cast<uint8_t>(b);
        stream += HexByteString("F0 41 10 42 12") + summed +
                  static_cast<char>((128 - sum % 128) % 128) + '\xF7';
        break;
      }
      case 4:
        stream += std::string{'\x90', byte(), byte()};
        break;
      case 5:
        stream += HexByteString(pick(2) ? "F0 43 10 4C 00 00 7D 00 F7" : "F0 7E 7F 09 01 F7");
        break;
      default: {
        stream += HexByteString("F0 43 10 4C") + HexByteString(kXgStarts[pick(14)]);
        // The width is drawn once, in the loop's initializer. One to four values then run upward
        // from the start address and may cross into the next parameter.
        for (unsigned k = 0, width = 1 + pick(4); k < width; ++k) stream += byte();
        stream += '\xF7';
      }
    }
  }
  return stream;
}

// Drops the comment lines at the head of a script and keeps everything from the first other line
// on. The head names the items read and their sizes, which differ between the two runs of a round
// trip even when the settings agree.
std::vector<std::string> BodyOf(const std::string& script) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < script.size();) {
    const size_t end = script.find('\n', start);
    std::string line = script.substr(start, end - start);
    if (!line.starts_with("// ") || !lines.empty()) lines.push_back(std::move(line));
    // Without a final newline, end is npos, and npos + 1 would wrap to 0 and read the script from
    // the top again without end.
    start = end == std::string::npos ? script.size() : end + 1;
  }
  return lines;
}

// The script written for a stream, run line by line as items of its own, must give the same script
// again. This shows that the lines hold the whole state the model kept; whether that state is
// right for the stream is left to the tests above.
TEST(SettingsRoundTrip, RandomParameterStreams) {
  testing::TempFolder folder;
  // One generator with a fixed seed runs through all hundred streams, so stream i comes up again
  // only after the i streams before it.
  std::mt19937 random(36);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    const std::string stream = RandomStream(random);
    folder.Write("stream.bin", stream);
    MemoryConsole console;
    RunState run(console, SystemFiles());
    WriteSettings(run, console, SettingsRequest{.items = {folder / "stream.bin"}}, Decoder());
    const std::vector<std::string> written = BodyOf(console.out());
    ASSERT_FALSE(written.empty());
    MemoryConsole again;
    RunState rerun(again, SystemFiles());
    // Each line is an item of its own here, so it passes through the command interpreter into the
    // capture, whereas the stream file went to the parser as raw bytes.
    WriteSettings(rerun, again, SettingsRequest{.items = written}, Decoder());
    ASSERT_EQ(BodyOf(again.out()), written) << console.out();
    // Lines the writer made must run without a warning. The refusals counted in the capture are
    // added to the run when the reader finishes, so a refused line shows in the next check.
    EXPECT_EQ(again.err(), "");
    EXPECT_EQ(rerun.refusals, 0);
  }
}

}  // namespace
}  // namespace kelvane
