// Tests for splitting the sent bytes into MIDI messages.
#include "common/midi_stream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "testing/hex_bytes.h"

namespace kelvane {
namespace {

using testing::HexByteString;

// What reached the sink: one call.
enum class Kind { kShort, kWhole, kFirst, kMiddle, kLast, kEscape };
// Equality covers time, kind and bytes together, so comparing two vectors of these checks the
// split, the classification, the times and the order of the calls at once.
struct Handed {
  uint64_t time_ms;
  Kind kind;
  std::string bytes;
  bool operator==(const Handed&) const = default;
};

class RecordingSink : public MidiMessageSink {
 public:
  void ShortMessage(std::string_view bytes, uint64_t time_ms) override {
    handed.push_back({time_ms, Kind::kShort, std::string(bytes)});
  }
  void SysEx(std::string_view bytes, SysExPart part, uint64_t time_ms) override {
    // The table is indexed by the numeric value of SysExPart, so its entries must stay in the
    // order of that enum: kMiddle is 2 and picks Kind::kMiddle. Reordering the enum alone would
    // mislabel parts here without a compile error.
    constexpr Kind kKinds[] = {Kind::kWhole, Kind::kFirst, Kind::kMiddle, Kind::kLast};
    handed.push_back({time_ms, kKinds[static_cast<int>(part)], std::string(bytes)});
  }
  void Escape(std::string_view bytes, uint64_t time_ms) override {
    handed.push_back({time_ms, Kind::kEscape, std::string(bytes)});
  }
  std::vector<Handed> handed;
};

// Feeds the bytes 10 ms apart, from time 0, then finishes.
std::vector<Handed> Split(
    std::string_view hex, size_t sysex_part_bytes = 0,
    MidiStreamParser::RunningStatus running_status = MidiStreamParser::RunningStatus::kWritten) {
  RecordingSink sink;
  MidiStreamParser parser(sink, sysex_part_bytes, running_status);
  uint64_t time_ms = 0;
  for (char byte : HexByteString(hex)) {
    parser.Put(static_cast<uint8_t>(byte), time_ms);
    // The byte at index i is sent at 10 * i, so an expected time names the first byte of its
    // message: time 30 means the fourth byte sent.
    time_ms += 10;
  }
  // Finish must come before the records are returned, or bytes still held would be missing from
  // them: the escape for "B0 07" alone is made only here.
  parser.Finish();
  return sink.handed;
}

Handed Event(uint64_t time_ms, Kind kind, std::string_view hex) {
  return Handed{.time_ms = time_ms, .kind = kind, .bytes = HexByteString(hex)};
}

// Apart from a status byte put in front under running status, the events of a row joined together
// equal the bytes sent. In "90 3C F8 40 3E 40" the F8 splits the note: "90 3C" is an escape at 0,
// F8 follows at 20 and the lone "40" is an escape at 30. The 3E at index 4 then starts "90 3E 40"
// at 40, so the split must not lose the running status.
TEST(MidiStreamParser, SplitsBytesIntoEventsThatReplayThemInOrder) {
  const struct {
    const char* name;
    const char* sent;
    std::vector<Handed> events;
  } kCases[] = {
      {"note on", "90 3C 40", {Event(0, Kind::kShort, "90 3C 40")}},
      {"running status is expanded",
       "90 3C 40 3E 40",
       {Event(0, Kind::kShort, "90 3C 40"), Event(30, Kind::kShort, "90 3E 40")}},
      {"program change and channel pressure take one data byte",
       "C0 05 06 D1 7F",
       {Event(0, Kind::kShort, "C0 05"), Event(20, Kind::kShort, "C0 06"),
        Event(30, Kind::kShort, "D1 7F")}},
      {"system exclusive, whole",
       "F0 7E 7F 09 01 F7",
       {Event(0, Kind::kWhole, "F0 7E 7F 09 01 F7")}},
      {"empty system exclusive", "F0 F7", {Event(0, Kind::kWhole, "F0 F7")}},
      {"real-time between messages keeps running status",
       "90 3C 40 F8 3E 40",
       {Event(0, Kind::kShort, "90 3C 40"), Event(30, Kind::kShort, "F8"),
        Event(40, Kind::kShort, "90 3E 40")}},
      {"real-time inside a channel message splits it into escapes",
       "90 3C F8 40 3E 40",
       {Event(0, Kind::kEscape, "90 3C"), Event(20, Kind::kShort, "F8"),
        Event(30, Kind::kEscape, "40"), Event(40, Kind::kShort, "90 3E 40")}},
      {"real-time inside a running-status message keeps its bytes as sent",
       "90 3C 40 3E FE 40",
       {Event(0, Kind::kShort, "90 3C 40"), Event(30, Kind::kEscape, "3E"),
        Event(40, Kind::kShort, "FE"), Event(50, Kind::kEscape, "40")}},
      {"real-time inside system exclusive",
       "F0 43 FE 10 F7",
       {Event(0, Kind::kEscape, "F0 43"), Event(20, Kind::kShort, "FE"),
        Event(30, Kind::kEscape, "10 F7")}},
      {"FF is a system reset, not a meta event", "FF", {Event(0, Kind::kShort, "FF")}},
      {"undefined real-time bytes make no message",
       "F9 FD FA",
       {Event(0, Kind::kEscape, "F9"), Event(10, Kind::kEscape, "FD"),
        Event(20, Kind::kShort, "FA")}},
      {"stray data bytes, each in its place",
       "3C 40 90 3C 40",
       {Event(0, Kind::kEscape, "3C"), Event(10, Kind::kEscape, "40"),
        Event(20, Kind::kShort, "90 3C 40")}},
      {"data after system exclusive has no running status",
       "F0 01 F7 3C",
       {Event(0, Kind::kWhole, "F0 01 F7"), Event(30, Kind::kEscape, "3C")}},
      {"system exclusive cut by a status byte",
       "F0 43 10 B0 07 64",
       {Event(0, Kind::kEscape, "F0 43 10"), Event(30, Kind::kShort, "B0 07 64")}},
      {"channel message cut by a status byte",
       "90 3C B0 07 64",
       {Event(0, Kind::kEscape, "90 3C"), Event(20, Kind::kShort, "B0 07 64")}},
      {"end of exclusive without a start",
       "F7 90 3C 40",
       {Event(0, Kind::kEscape, "F7"), Event(10, Kind::kShort, "90 3C 40")}},
      {"system common messages, whole; the undefined ones make none",
       "F2 01 02 F6 F1 10 F3 05 F4 F5",
       {Event(0, Kind::kShort, "F2 01 02"), Event(30, Kind::kShort, "F6"),
        Event(40, Kind::kShort, "F1 10"), Event(60, Kind::kShort, "F3 05"),
        Event(80, Kind::kEscape, "F4"), Event(90, Kind::kEscape, "F5")}},
      {"song select and quarter frame take one data byte, song position two",
       "F3 05 06 F1 10 11 F2 01 02 03",
       {Event(0, Kind::kShort, "F3 05"), Event(20, Kind::kEscape, "06"),
        Event(30, Kind::kShort, "F1 10"), Event(50, Kind::kEscape, "11"),
        Event(60, Kind::kShort, "F2 01 02"), Event(90, Kind::kEscape, "03")}},
      {"system common ends running status",
       "90 3C 40 F6 3E",
       {Event(0, Kind::kShort, "90 3C 40"), Event(30, Kind::kShort, "F6"),
        Event(40, Kind::kEscape, "3E")}},
      {"system exclusive left open at the end", "F0 43 10", {Event(0, Kind::kEscape, "F0 43 10")}},
      {"channel message left incomplete at the end", "B0 07", {Event(0, Kind::kEscape, "B0 07")}},
      {"running-status message left incomplete keeps its bytes as sent",
       "90 3C 40 3E",
       {Event(0, Kind::kShort, "90 3C 40"), Event(30, Kind::kEscape, "3E")}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Split builds a new parser and sink for each row, so no running status or held byte carries
    // over from the row before.
    EXPECT_EQ(Split(c.sent), c.events);
  }
}

// The limit of 3 counts the F0 as well, so "F0 01 02 03 04 05 F7" breaks at indexes 0, 3 and 6,
// which gives the times 0, 30 and 60. In "F0 01 02 F7" the third byte fills a part before the end
// is seen, so F7 follows alone, while "F0 01 F7" ends with its third byte and stays whole. The
// limit also holds for the escapes after a real-time byte.
TEST(MidiStreamParser, GivesALongSystemExclusiveInPartsAtTheTimeOfTheirFirstByte) {
  const struct {
    const char* name;
    const char* sent;
    std::vector<Handed> events;
  } kCases[] = {
      {"parts up to the limit, the last with the end",
       "F0 01 02 03 04 05 F7",
       {Event(0, Kind::kFirst, "F0 01 02"), Event(30, Kind::kMiddle, "03 04 05"),
        Event(60, Kind::kLast, "F7")}},
      {"a message within the limit is whole", "F0 01 F7", {Event(0, Kind::kWhole, "F0 01 F7")}},
      {"a message that fills the limit exactly ends in a part of its own",
       "F0 01 02 F7",
       {Event(0, Kind::kFirst, "F0 01 02"), Event(30, Kind::kLast, "F7")}},
      {"cut short after a part: the rest makes no message",
       "F0 01 02 03 90 3C 40",
       {Event(0, Kind::kFirst, "F0 01 02"), Event(30, Kind::kEscape, "03"),
        Event(40, Kind::kShort, "90 3C 40")}},
      {"real-time inside: the bytes after it are escapes",
       "F0 01 F8 02 03 04 05 F7",
       {Event(0, Kind::kEscape, "F0 01"), Event(20, Kind::kShort, "F8"),
        Event(30, Kind::kEscape, "02 03 04"), Event(60, Kind::kEscape, "05 F7")}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.sent, 3), c.events);
  }
}

// Calls the parser directly instead of through Split, whose Finish and late look at the records
// would hide a message handed on too late.
TEST(MidiStreamParser, HandsOnEachMessageAsSoonAsItIsComplete) {
  RecordingSink sink;
  MidiStreamParser parser(sink);
  parser.Put(0x90, 0);
  parser.Put(0x3C, 10);
  EXPECT_TRUE(sink.handed.empty());
  parser.Put(0x40, 20);
  EXPECT_EQ(sink.handed.size(), 1u);
  parser.Put(0xF8, 30);
  EXPECT_EQ(sink.handed.size(), 2u);
}

// A sink whose output failed must not be handed the same bytes again when the run finishes.
TEST(MidiStreamParser, BytesASinkFailedOnAreNotHandedOnAgain) {
  // Records the call before it throws, so the failed call itself counts as the first record. A
  // repeated call would no longer throw, but it would raise the count to 2. ShortMessage is not
  // overridden and does not fail.
  struct FailingOnce : RecordingSink {
    void Escape(std::string_view bytes, uint64_t time_ms) override {
      RecordingSink::Escape(bytes, time_ms);
      if (handed.size() == 1) throw std::runtime_error("write failed");
    }
    void SysEx(std::string_view bytes, SysExPart part, uint64_t time_ms) override {
      RecordingSink::SysEx(bytes, part, time_ms);
      if (handed.size() == 1) throw std::runtime_error("write failed");
    }
  };
  // With a limit of 2, these inputs bring about the failing call in different ways: "F0 01" as a
  // full first part, "F0" as an escape when F8 cuts in, "F0 F7" as a whole message and "90 3C" as
  // an escape when B0 cuts in.
  for (const char* sent : {"F0 01 02 F7", "F0 F8", "F0 F7", "90 3C B0"}) {
    SCOPED_TRACE(sent);
    FailingOnce sink;
    MidiStreamParser parser(sink, 2);
    EXPECT_THROW(for (char byte
                      : HexByteString(sent)) parser.Put(static_cast<uint8_t>(byte), 0),
                 std::runtime_error);
    // The parser must have let go of the failed bytes before the exception left it; otherwise
    // Finish would hand them on as an escape and the count would become 2.
    parser.Finish();
    EXPECT_EQ(sink.handed.size(), 1u);
  }
}

// Asked for the bytes as sent, a message under running status reaches the sink without the
// status byte it continues, and only then: the one after a new status byte has its own.
TEST(MidiStreamParser, HandsOnRunningStatusAsSentWhenAsked) {
  // F8 stands between two messages and does not end the running status, so "40 00" still goes
  // without its 90; its time, 60, is that of its first data byte.
  EXPECT_EQ(
      Split("90 3C 40 3E 40 F8 40 00 80 3C 00", 0, MidiStreamParser::RunningStatus::kAsSent),
      (std::vector<Handed>{Event(0, Kind::kShort, "90 3C 40"), Event(30, Kind::kShort, "3E 40"),
                           Event(50, Kind::kShort, "F8"), Event(60, Kind::kShort, "40 00"),
                           Event(80, Kind::kShort, "80 3C 00")}));
}

}  // namespace
}  // namespace kelvane
