// Tests for splitting the sent bytes into MIDI file events.
#include "common/midi_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/hex_bytes.h"

namespace kelvane {
namespace {

using Kind = MidiEvent::Kind;

using testing::HexByteString;

// Feeds the bytes 10 ms apart, from time 0, then finishes.
std::vector<MidiEvent> Split(std::string_view hex) {
  std::vector<MidiEvent> events;
  MidiStreamParser parser([&](const MidiEvent& event) { events.push_back(event); });
  uint64_t time_ms = 0;
  for (char byte : HexByteString(hex)) {
    parser.Put(static_cast<uint8_t>(byte), time_ms);
    time_ms += 10;
  }
  parser.Finish();
  return events;
}

MidiEvent Event(uint64_t time_ms, Kind kind, std::string_view hex) {
  return MidiEvent{.time_ms = time_ms, .kind = kind, .bytes = HexByteString(hex)};
}

TEST(MidiStreamParser, SplitsBytesIntoEventsThatReplayThemInOrder) {
  const struct {
    const char* name;
    const char* sent;
    std::vector<MidiEvent> events;
  } kCases[] = {
      {"note on", "90 3C 40", {Event(0, Kind::kChannel, "90 3C 40")}},
      {"running status is expanded",
       "90 3C 40 3E 40",
       {Event(0, Kind::kChannel, "90 3C 40"), Event(30, Kind::kChannel, "90 3E 40")}},
      {"program change and channel pressure take one data byte",
       "C0 05 06 D1 7F",
       {Event(0, Kind::kChannel, "C0 05"), Event(20, Kind::kChannel, "C0 06"),
        Event(30, Kind::kChannel, "D1 7F")}},
      {"system exclusive, whole",
       "F0 7E 7F 09 01 F7",
       {Event(0, Kind::kSysEx, "F0 7E 7F 09 01 F7")}},
      {"empty system exclusive", "F0 F7", {Event(0, Kind::kSysEx, "F0 F7")}},
      {"real-time between messages keeps running status",
       "90 3C 40 F8 3E 40",
       {Event(0, Kind::kChannel, "90 3C 40"), Event(30, Kind::kEscape, "F8"),
        Event(40, Kind::kChannel, "90 3E 40")}},
      {"real-time inside a channel message splits it into escapes",
       "90 3C F8 40 3E 40",
       {Event(0, Kind::kEscape, "90 3C"), Event(20, Kind::kEscape, "F8"),
        Event(30, Kind::kEscape, "40"), Event(40, Kind::kChannel, "90 3E 40")}},
      {"real-time inside a running-status message keeps its bytes as sent",
       "90 3C 40 3E FE 40",
       {Event(0, Kind::kChannel, "90 3C 40"), Event(30, Kind::kEscape, "3E"),
        Event(40, Kind::kEscape, "FE"), Event(50, Kind::kEscape, "40")}},
      {"real-time inside system exclusive",
       "F0 43 FE 10 F7",
       {Event(0, Kind::kEscape, "F0 43"), Event(20, Kind::kEscape, "FE"),
        Event(30, Kind::kEscape, "10 F7")}},
      {"FF is a system reset, not a meta event", "FF", {Event(0, Kind::kEscape, "FF")}},
      {"stray data bytes, each in its place",
       "3C 40 90 3C 40",
       {Event(0, Kind::kEscape, "3C"), Event(10, Kind::kEscape, "40"),
        Event(20, Kind::kChannel, "90 3C 40")}},
      {"data after system exclusive has no running status",
       "F0 01 F7 3C",
       {Event(0, Kind::kSysEx, "F0 01 F7"), Event(30, Kind::kEscape, "3C")}},
      {"system exclusive cut by a status byte",
       "F0 43 10 B0 07 64",
       {Event(0, Kind::kEscape, "F0 43 10"), Event(30, Kind::kChannel, "B0 07 64")}},
      {"channel message cut by a status byte",
       "90 3C B0 07 64",
       {Event(0, Kind::kEscape, "90 3C"), Event(20, Kind::kChannel, "B0 07 64")}},
      {"end of exclusive without a start",
       "F7 90 3C 40",
       {Event(0, Kind::kEscape, "F7"), Event(10, Kind::kChannel, "90 3C 40")}},
      {"system common messages, whole",
       "F2 01 02 F6 F1 10 F3 05 F4 F5",
       {Event(0, Kind::kEscape, "F2 01 02"), Event(30, Kind::kEscape, "F6"),
        Event(40, Kind::kEscape, "F1 10"), Event(60, Kind::kEscape, "F3 05"),
        Event(80, Kind::kEscape, "F4"), Event(90, Kind::kEscape, "F5")}},
      {"system common ends running status",
       "90 3C 40 F6 3E",
       {Event(0, Kind::kChannel, "90 3C 40"), Event(30, Kind::kEscape, "F6"),
        Event(40, Kind::kEscape, "3E")}},
      {"system exclusive left open at the end", "F0 43 10", {Event(0, Kind::kEscape, "F0 43 10")}},
      {"channel message left incomplete at the end", "B0 07", {Event(0, Kind::kEscape, "B0 07")}},
      {"running-status message left incomplete keeps its bytes as sent",
       "90 3C 40 3E",
       {Event(0, Kind::kChannel, "90 3C 40"), Event(30, Kind::kEscape, "3E")}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.sent), c.events);
  }
}

TEST(MidiStreamParser, HandsOnEachEventAsSoonAsItIsComplete) {
  std::vector<MidiEvent> events;
  MidiStreamParser parser([&](const MidiEvent& event) { events.push_back(event); });
  parser.Put(0x90, 0);
  parser.Put(0x3C, 10);
  EXPECT_TRUE(events.empty());
  parser.Put(0x40, 20);
  EXPECT_EQ(events.size(), 1u);
  parser.Put(0xF8, 30);
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
}  // namespace kelvane
