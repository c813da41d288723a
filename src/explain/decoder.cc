// The reverse index of the command table, and messages described in words.
#include "explain/decoder.h"

#include <algorithm>

#include "commands/command_table.h"
#include "commands/frames.h"
#include "commands/interpreter.h"
#include "commands/parameters.h"
#include "common/hex.h"
#include "common/midi_stream.h"
#include "common/stop.h"
#include "mpu/registers.h"
#include "mpu/sender.h"
#include "system/system_files.h"

namespace kelvane {
namespace {

// An interface that is always ready and records the data bytes written to it.
class ProbePort : public Port {
 public:
  explicit ProbePort(uint16_t base) : base_(base) {}
  uint8_t Read(uint16_t address) override {
    // Ready for a byte, with the reset's acknowledge waiting.
    return address == base_ ? mpu401::kAcknowledge : 0;
  }
  void Write(uint16_t address, uint8_t value) override {
    if (address == base_) {
      bytes.push_back(static_cast<char>(value));
    } else {
      commanded = true;  // a command to the interface itself, such as the reset
    }
  }
  std::string bytes;
  bool commanded = false;

 private:
  uint16_t base_;
};

class ProbeClock : public Clock {
 public:
  void DelayMs(uint32_t ms) override { now_ms_ += ms; }
  uint64_t NowMs() const override { return now_ms_; }

 private:
  uint64_t now_ms_ = 0;
};

class ProbeConsole : public Console {
 public:
  void Out(std::string_view text) override { out.append(text); }
  void Err(std::string_view text) override { err.append(text); }
  std::string out;
  std::string err;
};

// Collects the messages a command's bytes make; anything that is no whole message spoils it.
class MessageList : public MidiMessageSink {
 public:
  void ShortMessage(std::string_view bytes, uint64_t) override { messages.emplace_back(bytes); }
  void SysEx(std::string_view bytes, SysExPart part, uint64_t) override {
    messages.emplace_back(bytes);
    whole = whole && part == SysExPart::kWhole;
  }
  void Escape(std::string_view, uint64_t) override { whole = false; }
  std::vector<std::string> messages;
  bool whole = true;
};

// The announcements in a console text: each "Sending " line's text, without its dots.
std::vector<std::string> Announcements(std::string_view out) {
  std::vector<std::string> found;
  constexpr std::string_view kSending = "Sending ";
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find('\n', start);
    if (end == std::string_view::npos) end = out.size();
    std::string_view line = out.substr(start, end - start);
    if (line.starts_with(kSending)) {
      line.remove_prefix(kSending.size());
      while (line.ends_with('.')) line.remove_suffix(1);
      found.emplace_back(line);
    }
    start = end + 1;
  }
  return found;
}

// Counts the messages a command sends apart.
class SendCounter : public MessageObserver {
 public:
  void MessageBegins(const RunState&, std::string_view) override {}
  void MessageBytes(std::span<const uint8_t> bytes) override { sends += bytes.empty() ? 0 : 1; }
  void MessageEnds(const RunState&, bool) override {}
  size_t sends = 0;
};

// Whether a probe keeps the command's announcements (slower: the console text is made).
enum class Announced { kNo, kYes };

// Runs one command item on the recording interface: what it sent, or nothing when it sent
// no message, warned, stopped, or commanded the interface.
std::optional<DecodedCommand> Probe(const Command& command, const std::string& text,
                                    uint8_t device_number, Announced announced = Announced::kNo) {
  const std::optional<CommandCall> call = ParseItem(text);
  if (!call) return std::nullopt;
  ProbeConsole console;
  RunState run(console, SystemFiles());
  ProbePort port(run.port_base);
  ProbeClock clock;
  SendCounter counter;
  run.port = &port;
  run.clock = &clock;
  run.observer = &counter;
  run.quiet_mode = announced == Announced::kNo;
  run.pauses = Pauses{.byte_us = 0};
  run.device_number = device_number;
  try {
    RunCommand(run, command, *call);
  } catch (const RunStop&) {
    return std::nullopt;
  }
  if (port.commanded || port.bytes.empty() || !console.err.empty()) return std::nullopt;
  MessageList list;
  MidiStreamParser parser(list, 0, MidiStreamParser::RunningStatus::kAsSent);
  for (char byte : port.bytes) parser.Put(static_cast<uint8_t>(byte), 0);
  parser.Finish();
  if (!list.whole) return std::nullopt;
  DecodedCommand decoded;
  decoded.text = text;
  decoded.messages = std::move(list.messages);
  if (announced == Announced::kYes) decoded.descriptions = Announcements(console.out);
  decoded.sends = counter.sends;
  decoded.own_pause_ms = static_cast<uint32_t>(clock.NowMs());
  return decoded;
}

// A value as the program writes it: upper-case hex digits, at least `digits` of them (and
// at least two).
std::string ValueText(uint32_t value, unsigned digits) {
  std::string text(std::max(digits, 2u), '0');
  for (size_t at = text.size(); value != 0; value >>= 4) {
    const char digit = kHexDigits[value & 0x0F];
    if (at > 0) {
      text[--at] = digit;
    } else {
      text.insert(text.begin(), digit);
    }
  }
  return text;
}

// A row whose messages are looked up by their address (parameter rows) or controller (bank
// selects), and its value read from the message, instead of being run with every value.
bool ReadFromMessage(const Command& command) {
  const bool parameter = command.framing != Framing::kNone &&
                         (command.takes == Takes::kValue || command.takes == Takes::kPartAndValue ||
                          command.takes == Takes::kNoteAndValue);
  return parameter || command.takes == Takes::kChannelAndValue;
}

// Every value a row takes: its names, then the numbers of its value rule (a row without one
// takes one data byte, 00 to 7F), unless they are read from the message.
std::vector<std::string> ValuesOf(const Command& command) {
  std::vector<std::string> values;
  for (const NamedMessage& named : command.names) values.emplace_back(named.name);
  if (command.takes == Takes::kName) return values;
  const ValueRule rule = command.framing == Framing::kNone ? ValueRule{} : command.rule;
  if (rule.digits == 0) return values;
  for (unsigned value = rule.low; value <= rule.high; ++value) {
    values.push_back(ValueText(value, rule.digits));
  }
  return values;
}

// Every item a row takes, as the program writes it: values as ValueText, a channel or part
// as one digit, "*" for all sixteen. Rows read from the message (see ReadFromMessage) and
// rows that take any address (XG_PARAM) have none.
std::vector<std::string> ItemsOf(const Command& command) {
  const std::string name(command.name);
  std::vector<std::string> items;
  switch (command.takes) {
    case Takes::kNothing:
      items.push_back(name);
      break;
    case Takes::kName:
    case Takes::kValue:
      if (ReadFromMessage(command)) break;
      for (const std::string& value : ValuesOf(command)) items.push_back(name + "=" + value);
      break;
    case Takes::kChannelAndValue:
    case Takes::kPartAndValue:
    case Takes::kNoteAndValue:
      if (ReadFromMessage(command)) break;
      for (const std::string& value : ValuesOf(command)) {
        for (char which : std::string(kHexDigits) + "*") {
          items.push_back(name + "=" + std::string(1, which) + "=" + value);
        }
      }
      break;
    case Takes::kAddressAndData:
      break;
  }
  return items;
}

// A parameter change's address and data, read by its framing: XG F0 43 1n 4C a a a data F7,
// GS F0 41 dev 42 12 a a a data checksum F7. Nothing for a message of another frame.
struct ParameterFrame {
  uint32_t address = 0;
  std::string_view data;
};
std::optional<ParameterFrame> ReadFrame(Framing framing, std::string_view message) {
  const std::span<const uint8_t> bytes = frames::BytesOf(message);
  std::span<const uint8_t> address;
  std::span<const uint8_t> data;
  if (framing == Framing::kXg || framing == Framing::kXgPart || framing == Framing::kXgDrum) {
    const std::optional<frames::XgMessage> change = frames::ReadXgParameterChange(bytes);
    if (!change) return std::nullopt;
    address = bytes.subspan(4, 3);
    data = change->data;
  } else if (framing == Framing::kGs || framing == Framing::kGsPart) {
    const std::optional<frames::GsMessage> set = frames::ReadGsDataSet(bytes);
    if (!set) return std::nullopt;
    address = bytes.subspan(5, 3);
    data = set->data;
  } else {
    return std::nullopt;
  }
  ParameterFrame frame;
  for (uint8_t byte : address) frame.address = frame.address << 8 | byte;
  frame.data = std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
  return frame;
}

// The item of a row that takes any address (NAME=aaaaaa=dd..) that would send `message`.
std::optional<std::string> AnyAddressItem(const Command& command, std::string_view message) {
  const std::optional<ParameterFrame> frame = ReadFrame(command.framing, message);
  if (!frame) return std::nullopt;
  std::string data;
  for (char byte : frame->data) data += FormatHex(static_cast<uint8_t>(byte));
  return std::string(command.name) + "=" + ValueText(frame->address, 6) + "=" + data;
}

// The value a parameter row sends as `data`: one of its names, else its value rule's number
// as ValueText, or nothing.
std::optional<std::string> ValueOfData(const Command& command, std::string_view data) {
  for (const NamedMessage& named : command.names) {
    if (FormatHexBytes(data) == named.data) return std::string(named.name);
  }
  const ValueRule& rule = command.rule;
  if (rule.digits == 0 || data.size() != rule.bytes) return std::nullopt;
  unsigned value = 0;
  for (char byte_char : data) {
    const uint8_t byte = static_cast<uint8_t>(byte_char);
    switch (rule.encoding) {
      case Encoding::kByte:
        value = byte;
        break;
      case Encoding::kSevenBitPair:
        value = value << 7 | byte;
        break;
      case Encoding::kNibbles:
        if (byte > 0x0F) return std::nullopt;
        value = value << 4 | byte;
        break;
      case Encoding::kBytes:
        value = value << 8 | byte;
        break;
    }
  }
  return ValueText(value, rule.digits);
}

// How a row's messages are found in the index: its framing and its address with the part or
// note left out (a bank select's: its controller).
uint64_t IndexKey(Framing framing, uint32_t address) {
  return uint64_t{static_cast<uint8_t>(framing)} << 32 | address;
}
uint64_t IndexKeyOf(const Command& command) {
  if (command.takes == Takes::kChannelAndValue) return IndexKey(Framing::kNone, command.controller);
  return IndexKey(command.framing, command.parameter);
}

// Where a message stands in the index under one framing: the key, and the part, note or
// channel the message is for (none for a row of one address).
struct IndexPlace {
  uint64_t key;
  std::optional<uint8_t> argument;
};
std::optional<IndexPlace> PlaceIn(Framing framing, uint32_t address) {
  const uint8_t middle = static_cast<uint8_t>(address >> 8);
  switch (framing) {
    case Framing::kXg:
    case Framing::kGs:
      return IndexPlace{IndexKey(framing, address), std::nullopt};
    case Framing::kXgPart:
      if ((address >> 16) != 0x08 || middle > 0x0F) break;
      return IndexPlace{IndexKey(framing, address & 0xFF00FFu), middle};
    case Framing::kXgDrum:
      if ((address >> 16 & 0xF0) != 0x30 || middle < kFirstDrumNote || middle > kLastDrumNote)
        break;
      return IndexPlace{IndexKey(framing, address & 0xFF00FFu), middle};
    case Framing::kGsPart: {
      if ((address >> 16) != 0x40 || (middle >> 4) < 1 || (middle >> 4) > 2) break;
      const uint8_t block = middle & 0x0F;
      const uint8_t part = block == 0 ? 9 : block <= 9 ? static_cast<uint8_t>(block - 1) : block;
      return IndexPlace{IndexKey(framing, address & 0xFFF0FFu), part};
    }
    case Framing::kNone:
      break;
  }
  return std::nullopt;
}

// The items of `command` that may send `message` first, read from it: the value, and for a
// part, note or channel both that one and, for the first, all of them.
std::vector<std::string> ItemsReadFrom(const Command& command, std::optional<uint8_t> argument,
                                       std::string_view value) {
  const std::string name = std::string(command.name) + "=";
  if (!argument) return {name + std::string(value)};
  const bool note = command.takes == Takes::kNoteAndValue;
  const std::string one =
      note ? FormatHex(*argument) : std::string(1, kHexDigits[*argument & 0x0F]);
  std::vector<std::string> items = {name + one + "=" + std::string(value)};
  if (*argument == (note ? kFirstDrumNote : 0)) items.push_back(name + "*=" + std::string(value));
  return items;
}

uint8_t At(std::string_view bytes, size_t index) {
  return index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0;
}

// The system common and real-time messages by status byte (F0 and F7 apart).
constexpr struct {
  uint8_t status;
  std::string_view words;
} kSystemMessages[] = {
    {0xF1, "MIDI time code quarter frame"},
    {0xF2, "song position"},
    {0xF3, "song select"},
    {0xF6, "tune request"},
    {0xF8, "timing clock"},
    {0xFA, "start"},
    {0xFB, "continue"},
    {0xFC, "stop"},
    {0xFE, "active sensing"},
    {0xFF, "system reset"},
};

constexpr std::string_view kChannelMessages[] = {
    "note off",       "note on",          "key pressure", "control change",
    "program change", "channel pressure", "pitch bend",
};

std::string ForOtherDevice(uint8_t device, uint8_t decoded) {
  return device == decoded ? "" : " for device " + std::string(1, kHexDigits[device & 0x0F]);
}

// A bulk dump's block, count and checksum state: "XG bulk dump 08 00 00, 41 bytes (checksum
// wrong: 12, should be 2D)"; `block` is what follows "XG bulk dump".
std::string DescribeXgBulkDump(std::string_view sysex, const frames::XgMessage& xg,
                               const std::string& block) {
  std::string words = "XG bulk dump" + block;
  if (!xg.address) return words;
  words += ", " + std::to_string(xg.count) + " bytes";
  if (xg.count != xg.data.size()) {
    return words + " (" + std::to_string(xg.data.size()) + " bytes of data)";
  }
  const std::span<const uint8_t> counted = frames::BytesOf(sysex).subspan(4, 5 + xg.data.size());
  const uint8_t right = frames::Checksum(counted);
  const uint8_t given = At(sysex, sysex.size() - 2);
  if (given == right) return words;
  return words + " (checksum wrong: " + FormatHex(given) + ", should be " + FormatHex(right) + ")";
}

// Yamaha (43): XG's parameter change, dumps and requests by the byte after the manufacturer.
std::string DescribeYamaha(std::string_view sysex, uint8_t decoded) {
  const std::optional<frames::XgMessage> xg = frames::ReadXg(frames::BytesOf(sysex));
  if (!xg) return "Yamaha system exclusive";
  const std::string who = ForOtherDevice(xg->device, decoded);
  if (xg->model != frames::kXgModel) {
    return "Yamaha system exclusive, model " + FormatHex(xg->model) + who;
  }
  const std::string address = xg->address ? FormatHexBytes(*xg->address) : "";
  switch (static_cast<frames::XgCommand>(xg->command)) {
    case frames::XgCommand::kParameterChange:
      if (xg->data.empty()) break;
      return "XG parameter change" + who + " " + address + " = " + FormatHexBytes(xg->data);
    case frames::XgCommand::kBulkDump:
      return DescribeXgBulkDump(sysex, *xg, who + (xg->address ? " " + address : ""));
    case frames::XgCommand::kDumpRequest:
      return "XG dump request" + who + " " + address;
    case frames::XgCommand::kParameterRequest:
      return "XG parameter request" + who + " " + address;
  }
  return "XG system exclusive" + who;
}

// Roland (41): GS's data set (DT1), with its checksum checked.
std::string DescribeRoland(std::string_view sysex, uint8_t decoded) {
  const std::optional<frames::GsMessage> set = frames::ReadGsDataSet(frames::BytesOf(sysex));
  if (!set) return "Roland system exclusive";
  const std::string who = ForOtherDevice(static_cast<uint8_t>(set->device_id - 0x10), decoded);
  return "GS data set" + who + " " + FormatHexBytes(set->address) + " = " +
         FormatHexBytes(set->data) + (set->checksum_right ? "" : " (checksum wrong)");
}

std::string DescribeUniversal(std::string_view sysex) {
  const uint8_t sub1 = At(sysex, 3);
  const uint8_t sub2 = At(sysex, 4);
  if (At(sysex, 1) == 0x7F) {
    if (sub1 == 0x04 && sub2 == 0x01 && sysex.size() == 8) {
      return "master volume " + FormatHexBytes(sysex.substr(5, 2));
    }
    return "universal real-time system exclusive";
  }
  if (sub1 == 0x09 && sub2 == 0x01) return "GM system on";
  if (sub1 == 0x09 && sub2 == 0x02) return "GM system off";
  if (sub1 == 0x09 && sub2 == 0x03) return "GM2 system on";
  if (sub1 == 0x06 && sub2 == 0x01) return "identity request";
  if (sub1 == 0x06 && sub2 == 0x02) return "identity reply";
  return "universal non-real-time system exclusive";
}

std::string DescribeSysEx(std::string_view sysex, uint8_t decoded) {
  if (sysex.size() < 2 || sysex.back() != static_cast<char>(0xF7)) {
    return "system exclusive, not ended here";
  }
  switch (At(sysex, 1)) {
    case 0x43:
      return DescribeYamaha(sysex, decoded);
    case 0x41:
      return DescribeRoland(sysex, decoded);
    case 0x7E:
    case 0x7F:
      return DescribeUniversal(sysex);
  }
  return "system exclusive, manufacturer " + FormatHex(At(sysex, 1));
}

}  // namespace

std::string DescribeMessage(std::string_view message, uint8_t device_number,
                            uint8_t running_status) {
  if (message.empty()) return "";
  const uint8_t status = At(message, 0);
  if (status < 0x80) {
    if (running_status < 0x80 || running_status >= 0xF0) return "";
    const std::string_view words = kChannelMessages[(running_status >> 4) - 8];
    return std::string(words) + ", channel " + kHexDigits[running_status & 0x0F] +
           ", running status: " + FormatHexBytes(message);
  }
  if (status < 0xF0) {
    return std::string(kChannelMessages[(status >> 4) - 8]) + ", channel " +
           kHexDigits[status & 0x0F] +
           (message.size() > 1 ? ": " + FormatHexBytes(message.substr(1)) : "");
  }
  if (status == 0xF0) return DescribeSysEx(message, device_number);
  for (const auto& system : kSystemMessages) {
    if (system.status == status) {
      return std::string(system.words) +
             (message.size() > 1 ? ": " + FormatHexBytes(message.substr(1)) : "");
    }
  }
  return "";
}

size_t DecodedCommand::bytes() const {
  size_t total = 0;
  for (const std::string& message : messages) total += message.size();
  return total;
}

CommandDecoder::CommandDecoder(uint8_t device_number) : device_number_(device_number) {
  // About as many commands as the table makes today, so that the tables grow little.
  constexpr size_t kExpectedMessages = 4 * 1024;
  by_first_message_.reserve(kExpectedMessages);
  sent_apart_.reserve(kExpectedMessages);
  for (const Command& command : kCommands) {
    if (command.takes == Takes::kAddressAndData) any_address_.push_back(&command);
    if (ReadFromMessage(command)) {
      by_address_[IndexKeyOf(command)].push_back(&command);
      MeasureReadRow(command);
    }
    for (const std::string& item : ItemsOf(command)) {
      if (std::optional<DecodedCommand> decoded = Probe(command, item, device_number)) {
        Add(command, std::move(*decoded));
      }
    }
  }
  // Most messages first; a stable sort keeps the table's order among equals.
  for (auto& [first, indices] : by_first_message_) {
    std::stable_sort(indices.begin(), indices.end(), [this](size_t a, size_t b) {
      return commands_[a].messages.size() > commands_[b].messages.size();
    });
  }
}

// The most messages and the longest message a row read from the message sends: run once for
// one part, note or channel (all of them send as many messages each), with each of its names
// and its lowest value.
void CommandDecoder::MeasureReadRow(const Command& command) {
  std::vector<std::string> values;
  for (const NamedMessage& named : command.names) values.emplace_back(named.name);
  const ValueRule rule = command.takes == Takes::kChannelAndValue ? ValueRule{} : command.rule;
  if (rule.digits > 0) values.push_back(ValueText(rule.low, rule.digits));
  const bool note = command.takes == Takes::kNoteAndValue;
  const std::string one = command.takes == Takes::kValue ? "" : note ? "0D=" : "0=";
  const size_t all = command.takes == Takes::kValue ? 1
                     : note                         ? kLastDrumNote - kFirstDrumNote + 1
                                                    : 16;
  for (const std::string& value : values) {
    const std::string item = std::string(command.name) + "=" + one + value;
    if (const std::optional<DecodedCommand> decoded = Probe(command, item, device_number_)) {
      most_messages_ = std::max(most_messages_, decoded->messages.size() * all);
      for (const std::string& message : decoded->messages) {
        longest_message_ = std::max(longest_message_, message.size());
      }
    }
  }
}

void CommandDecoder::Add(const Command& row, DecodedCommand command) {
  const size_t index = commands_.size();
  by_first_message_[command.messages.front()].push_back(index);
  most_messages_ = std::max(most_messages_, command.messages.size());
  for (const std::string& message : command.messages) {
    longest_message_ = std::max(longest_message_, message.size());
  }
  // A message sent apart has its own announcement.
  if (command.sends == command.messages.size()) {
    for (size_t i = 0; i < command.sends; ++i) {
      sent_apart_.try_emplace(command.messages[i], SentApart{index, i});
    }
  }
  rows_.push_back(&row);
  commands_.push_back(std::move(command));
}

// The rows read from the message that may send it, each with the part, note or channel the
// message is for.
std::vector<std::pair<const Command*, std::optional<uint8_t>>> CommandDecoder::RowsFor(
    std::string_view message, std::string_view* data) const {
  std::vector<std::pair<const Command*, std::optional<uint8_t>>> rows;
  const auto add = [&](std::optional<IndexPlace> place) {
    if (!place) return;
    if (const auto found = by_address_.find(place->key); found != by_address_.end()) {
      for (const Command* command : found->second) rows.emplace_back(command, place->argument);
    }
  };
  // A control change: the bank selects, by controller.
  if (message.size() == 3 && (At(message, 0) & 0xF0) == 0xB0) {
    *data = message.substr(2);
    add(IndexPlace{IndexKey(Framing::kNone, At(message, 1)),
                   static_cast<uint8_t>(At(message, 0) & 0x0F)});
    return rows;
  }
  for (Framing framing :
       {Framing::kXg, Framing::kXgPart, Framing::kXgDrum, Framing::kGs, Framing::kGsPart}) {
    if (const std::optional<ParameterFrame> frame = ReadFrame(framing, message)) {
      *data = frame->data;
      add(PlaceIn(framing, frame->address));
    }
  }
  return rows;
}

// The commands of rows read from the message whose first message is `message`, run (and so
// announced) once and kept until the cache is full.
const std::vector<DecodedCommand>& CommandDecoder::ReadCommands(std::string_view message) const {
  const std::string key(message);
  if (const auto found = read_cache_.find(key); found != read_cache_.end()) return found->second;
  // Messages decoded are held briefly (CommandMatcher asks again while it waits): a dump of
  // many different messages must not keep them all.
  constexpr size_t kCachedMessages = 4096;
  if (read_cache_.size() >= kCachedMessages) read_cache_.clear();
  std::vector<DecodedCommand> found;
  std::string_view data;
  for (const auto& [command, argument] : RowsFor(message, &data)) {
    const std::optional<std::string> value = command->takes == Takes::kChannelAndValue
                                                 ? std::optional(FormatHexBytes(data))
                                                 : ValueOfData(*command, data);
    if (!value) continue;
    for (const std::string& item : ItemsReadFrom(*command, argument, *value)) {
      std::optional<DecodedCommand> decoded =
          Probe(*command, item, device_number_, Announced::kYes);
      if (decoded && decoded->messages.front() == message) found.push_back(std::move(*decoded));
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const DecodedCommand& a, const DecodedCommand& b) {
                     return a.messages.size() > b.messages.size();
                   });
  return read_cache_.emplace(key, std::move(found)).first->second;
}

const DecodedCommand* CommandDecoder::CommandFor(std::string_view message) const {
  const auto found = by_first_message_.find(std::string(message));
  if (found != by_first_message_.end()) {
    for (size_t index : found->second) {
      if (commands_[index].messages.size() == 1) return &commands_[index];
    }
  }
  for (const DecodedCommand& read : ReadCommands(message)) {
    if (read.messages.size() == 1) return &read;
  }
  return AnyAddressCommand(message);
}

// A row that takes any address sends the message if the item read from it, run, sends
// exactly the message.
const DecodedCommand* CommandDecoder::AnyAddressCommand(std::string_view message) const {
  for (const Command* command : any_address_) {
    const std::optional<std::string> item = AnyAddressItem(*command, message);
    if (!item) continue;
    std::optional<DecodedCommand> decoded = Probe(*command, *item, device_number_, Announced::kYes);
    if (decoded && decoded->messages.size() == 1 && decoded->messages[0] == message) {
      read_ = std::move(*decoded);
      return &*read_;
    }
  }
  return nullptr;
}

std::vector<const DecodedCommand*> CommandDecoder::CommandsBeginningWith(
    std::string_view message) const {
  std::vector<const DecodedCommand*> found;
  bool alone = false;  // a command sends the message alone
  if (const auto it = by_first_message_.find(std::string(message)); it != by_first_message_.end()) {
    for (size_t index : it->second) {
      found.push_back(&commands_[index]);
      alone = alone || commands_[index].messages.size() == 1;
    }
  }
  for (const DecodedCommand& read : ReadCommands(message)) {
    found.push_back(&read);
    alone = alone || read.messages.size() == 1;
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const DecodedCommand* a, const DecodedCommand* b) {
                     return a->messages.size() > b->messages.size();
                   });
  if (!alone) {
    if (const DecodedCommand* read = AnyAddressCommand(message)) found.push_back(read);
  }
  return found;
}

// The index keeps no announcements (making them would slow every probe): the command that
// sent the message is run again, announced.
std::string CommandDecoder::Announcement(std::string_view message) const {
  if (const auto it = sent_apart_.find(std::string(message)); it != sent_apart_.end()) {
    const DecodedCommand& command = commands_[it->second.command];
    const std::optional<DecodedCommand> announced =
        Probe(*rows_[it->second.command], command.text, device_number_, Announced::kYes);
    if (announced && announced->descriptions.size() == announced->sends) {
      return announced->descriptions[it->second.message];
    }
  }
  for (const DecodedCommand& read : ReadCommands(message)) {
    if (read.messages.size() == 1 && read.sends == 1 && !read.descriptions.empty()) {
      return read.descriptions.front();
    }
  }
  if (const DecodedCommand* read = AnyAddressCommand(message)) {
    if (!read->descriptions.empty()) return read->descriptions.front();
  }
  return DescribeMessage(message, device_number_);
}

CommandMatcher::CommandMatcher(const CommandDecoder& decoder, Decided decided, Joins joins)
    : decoder_(decoder), decided_(std::move(decided)), joins_(std::move(joins)) {}

void CommandMatcher::Add(Held message) {
  held_.push_back(std::move(message));
  Resolve(false);
}

void CommandMatcher::Finish() { Resolve(true); }

// The longest command that the held messages begin with wins; while a longer one may still
// come true, the messages wait (unless this is the end).
void CommandMatcher::Resolve(bool final) {
  while (!held_.empty()) {
    const DecodedCommand* chosen = nullptr;
    if (held_.front().whole) {
      for (const DecodedCommand* candidate : decoder_.CommandsBeginningWith(held_.front().bytes)) {
        const size_t wanted = candidate->messages.size();
        const size_t have = std::min(wanted, held_.size());
        bool agrees = true;
        for (size_t i = 1; i < have && agrees; ++i) {
          agrees = held_[i].whole && held_[i].bytes == candidate->messages[i] &&
                   (!joins_ || joins_(held_[i - 1], held_[i]));
        }
        if (!agrees) continue;
        if (have < wanted) {
          if (!final) return;  // a longer command may be coming
          continue;
        }
        chosen = candidate;
        break;
      }
    }
    const size_t taken = chosen ? chosen->messages.size() : 1;
    decided_(chosen, std::span<const Held>(held_).first(taken));
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(taken));
  }
}

}  // namespace kelvane
