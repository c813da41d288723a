// A capture read back as a script.
#include "explain/explain.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "commands/frames.h"
#include "commands/midi_file.h"
#include "common/checksum.h"
#include "common/hex.h"
#include "common/midi_stream.h"
#include "common/stop.h"
#include "common/text.h"
#include "explain/settings.h"
#include "mpu/sender.h"
#include "system/byte_file.h"
#include "system/system_files.h"

namespace kelvane {
namespace {

// Script text is handed to the console in pieces of about this much (bytes).
constexpr size_t kWriteBytes = 16 * 1024;
// A comment shows at most this many bytes of a message's data.
constexpr size_t kCommentTextLimit = 96;
constexpr uint32_t kLongestDelayMs = 0xFFFF;

using Write = std::function<void(std::string_view text)>;

// The pauses a timed script is run with.
struct Pacing {
  uint32_t byte_pause_ms = kBytePauseMs;
  uint32_t message_pause_ms = 0;
  bool operator==(const Pacing&) const = default;
};

// A replay of the script as written, at some pauses: when it sends its next byte, and the
// most that a message of the file left later than its time.
struct Replay {
  Pacing pacing;
  uint64_t now_ms = 0;
  uint64_t late_ms = 0;
};

// True for a message whose bytes hold a device number, so that the replay of a command
// that sends it depends on --device: XG and GS, and universal SysEx to one device.
bool CarriesDeviceNumber(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[0] != '\xF0') return false;
  const uint8_t id = static_cast<uint8_t>(bytes[2]);
  if (bytes[1] == '\x43') return id < 0x40;
  if (bytes[1] == '\x41') return (id & 0xF0) == 0x10;
  if (bytes[1] == '\x7E' || bytes[1] == '\x7F') return id < 0x10;
  return false;
}

// Lines, handed on a piece at a time.
class ScriptWriter {
 public:
  explicit ScriptWriter(Write write) : write_(std::move(write)) {}
  ~ScriptWriter() = default;
  // Every line with its control characters escaped: a text of the user's that a line quotes
  // (a file name) can never become lines of its own.
  void Line(std::string_view line) {
    if (!write_) return;
    text_.append(Printable(line)).append("\n");
    if (text_.size() >= kWriteBytes) Flush();
  }
  void Flush() {
    if (text_.empty() || !write_) return;
    write_(text_);
    text_.clear();
  }

 private:
  Write write_;
  std::string text_;
};

// Raw data in a form the item lookup takes for nothing else: every byte with its "H", so a
// line of only hex letters (FA DE) cannot name a script (FADE.CFG).
std::string RawLine(std::string_view bytes) {
  std::string line;
  for (char byte : bytes) {
    if (!line.empty()) line += ' ';
    line += FormatHex(static_cast<uint8_t>(byte)) + "H";
  }
  return line;
}

std::string Comment(std::string words) {
  if (words.size() > kCommentTextLimit) words = words.substr(0, kCommentTextLimit) + " ...";
  return words.empty() ? "" : "  // " + words;
}

// Takes the messages the parser finds, groups them into commands and writes the lines; with
// times, the gaps the replay would not make by itself become DELAYs.
class Explainer : public MidiMessageSink {
 public:
  // With pacing, the lines are written for a replay at those pauses, and `slower` (when
  // given) follows the same lines at slower ones.
  Explainer(const CommandDecoder& decoder, ScriptWriter& writer, std::optional<Pacing> pacing,
            uint64_t start_ms, std::optional<Pacing> slower = std::nullopt)
      : decoder_(decoder),
        writer_(writer),
        pacing_(pacing),
        now_ms_(start_ms),
        slower_{.pacing = slower.value_or(Pacing{}), .now_ms = start_ms},
        matcher_(
            decoder,
            [this](const DecodedCommand* command, std::span<const CommandMatcher::Held> held) {
              Decided(command, held);
            },
            [this](const CommandMatcher::Held& previous, const CommandMatcher::Held& next) {
              return Joins(previous, next);
            }) {}

  void ShortMessage(std::string_view bytes, uint64_t time_ms) override {
    DecideRunningStatus(time_ms);
    carries_device_ = carries_device_ || CarriesDeviceNumber(bytes);
    const uint8_t status = static_cast<uint8_t>(bytes[0]);
    CommandMatcher::Held held{.bytes = std::string(bytes), .time_ms = time_ms};
    // From a .mid, a channel message that repeats the running status may have been sent
    // without it: the time of what follows tells.
    if (pacing_ && status == running_status_ && bytes.size() > 1) {
      maybe_running_ = std::move(held);
      return;
    }
    if (status < 0x80) {
      held.whole = false;
      held.running_status = running_status_;
    } else if (status < 0xF0) {
      running_status_ = status;
    } else if (status < 0xF8) {
      running_status_ = 0;
    }
    matcher_.Add(std::move(held));
  }
  void SysEx(std::string_view bytes, SysExPart part, uint64_t time_ms) override {
    DecideRunningStatus(time_ms);
    if (part == SysExPart::kWhole || part == SysExPart::kFirst) {
      carries_device_ = carries_device_ || CarriesDeviceNumber(bytes);
    }
    running_status_ = 0;
    matcher_.Add({.bytes = std::string(bytes),
                  .time_ms = time_ms,
                  .whole = part == SysExPart::kWhole,
                  .part = part == SysExPart::kMiddle || part == SysExPart::kLast});
  }
  void Escape(std::string_view bytes, uint64_t time_ms) override {
    DecideRunningStatus(time_ms);
    if (static_cast<uint8_t>(bytes[0]) >= 0x80) running_status_ = 0;
    matcher_.Add({.bytes = std::string(bytes), .time_ms = time_ms, .whole = false, .escape = true});
  }
  void Finish() {
    DecideRunningStatus(std::nullopt);
    matcher_.Finish();
    DecidePaused(std::nullopt);
    for (unsigned device = 0; device < 16; ++device) {
      if ((other_devices_ >> device & 1) == 0) continue;
      const std::string digit = FormatHex(device).substr(1);
      writer_.Line("// XG or GS messages for device " + digit +
                   " are written as data: --explain with --device=" + digit +
                   " reads them as commands");
    }
  }

  // The most that a message left later than its time in the replay at the script's pauses,
  // and at the slower ones (milliseconds).
  uint64_t late_ms() const { return late_ms_; }
  uint64_t slower_late_ms() const { return slower_.late_ms; }
  // A message held a device number.
  bool carries_device() const { return carries_device_; }

 private:
  void Decided(const DecodedCommand* command, std::span<const CommandMatcher::Held> held) {
    DecidePaused(held.front().time_ms);
    if (pacing_ && command != nullptr && command->own_pause_ms > 0) {
      paused_.emplace(Paused{*command, {held.begin(), held.end()}});
      return;
    }
    Write(command, held);
  }

  // The message held by ShortMessage went under running status when the next came sooner
  // than its status byte would have taken: it is then written as sent, without it.
  void DecideRunningStatus(std::optional<uint64_t> next_ms) {
    if (!maybe_running_) return;
    CommandMatcher::Held held = std::move(*maybe_running_);
    maybe_running_.reset();
    if (next_ms && *next_ms >= held.time_ms &&
        *next_ms - held.time_ms < held.bytes.size() * pacing_->byte_pause_ms) {
      held.running_status = static_cast<uint8_t>(held.bytes[0]);
      held.bytes.erase(0, 1);
      held.whole = false;
    }
    matcher_.Add(std::move(held));
  }

  // A command with a pause of its own (MODE's 500 ms) waits for the time of the next message:
  // when that came before the command's pause would end, the command's messages are written
  // as data, which keeps the time.
  void DecidePaused(std::optional<uint64_t> next_ms) {
    if (!paused_) return;
    const Paused paused = std::move(*paused_);
    paused_.reset();
    const DecodedCommand& command = paused.command;
    const uint64_t start_ms = std::max(paused.held.front().time_ms,
                                       now_ms_ + (raw_waiting_ ? pacing_->message_pause_ms : 0));
    const uint64_t end_ms = start_ms + command.bytes() * pacing_->byte_pause_ms +
                            command.sends * pacing_->message_pause_ms + command.own_pause_ms;
    if (!next_ms || *next_ms >= end_ms) return Write(&command, paused.held);
    for (const CommandMatcher::Held& message : paused.held) {
      WaitUntil(message.time_ms, false);
      WriteRaw(message, "sent by " + command.text + ", but the next message came before its " +
                            std::to_string(command.own_pause_ms) + " ms pause ended");
    }
  }

  void Write(const DecodedCommand* command, std::span<const CommandMatcher::Held> held) {
    WaitUntil(held.front().time_ms, command != nullptr);
    if (command != nullptr) {
      writer_.Line(command->text);
      if (pacing_) {
        // Each message of the command leaves after those before it.
        uint64_t before_ms = 0;
        uint64_t slower_before_ms = 0;
        for (const CommandMatcher::Held& message : held) {
          Leaves(message.time_ms, before_ms, slower_before_ms);
          before_ms += message.bytes.size() * pacing_->byte_pause_ms + pacing_->message_pause_ms;
          slower_before_ms +=
              message.bytes.size() * slower_.pacing.byte_pause_ms + slower_.pacing.message_pause_ms;
        }
        now_ms_ += command->bytes() * pacing_->byte_pause_ms +
                   command->sends * pacing_->message_pause_ms + command->own_pause_ms;
        slower_.now_ms += command->bytes() * slower_.pacing.byte_pause_ms +
                          command->sends * slower_.pacing.message_pause_ms + command->own_pause_ms;
      }
      return;
    }
    WriteRaw(held.front());
  }

  void WriteRaw(const CommandMatcher::Held& held, std::string comment = {}) {
    NoteDevice(held.bytes);
    if (comment.empty() && held.escape) comment = "no complete message";
    if (comment.empty() && !held.part) {
      comment = DescribeMessage(held.bytes, decoder_.device_number(), held.running_status);
    }
    for (const std::string& line : RawLines(held.bytes, std::move(comment))) writer_.Line(line);
    if (held.whole) WriteDumpParameters(held.bytes);
    if (pacing_) {
      Leaves(held.time_ms);
      now_ms_ += held.bytes.size() * pacing_->byte_pause_ms;
      slower_.now_ms += held.bytes.size() * slower_.pacing.byte_pause_ms;
    }
    raw_waiting_ = true;
  }

  // A message of `time_ms` leaves now in each replay, or that long after now.
  void Leaves(uint64_t time_ms, uint64_t after_ms = 0, uint64_t slower_after_ms = 0) {
    const uint64_t leaves_ms = now_ms_ + after_ms;
    const uint64_t slower_leaves_ms = slower_.now_ms + slower_after_ms;
    if (leaves_ms > time_ms) late_ms_ = std::max(late_ms_, leaves_ms - time_ms);
    if (slower_leaves_ms > time_ms) {
      slower_.late_ms = std::max(slower_.late_ms, slower_leaves_ms - time_ms);
    }
  }

  // What an XG bulk dump of a known block holds, as the commands that would set it, in
  // comments below its data ("//   P_VOLUME=0=64").
  void WriteDumpParameters(std::string_view bytes) {
    if (bytes.size() < 11 || bytes.substr(0, 2) != "\xF0\x43" || bytes[3] != '\x4C' ||
        (static_cast<uint8_t>(bytes[2]) & 0xF0) != 0) {
      return;
    }
    if (!settings_) settings_.emplace(decoder_);
    for (const std::string& line : settings_->BulkDumpLines(bytes)) writer_.Line("//   " + line);
  }

  // An XG or GS message left as data for another device than the one decoded.
  void NoteDevice(std::string_view bytes) {
    const std::optional<uint8_t> device = frames::DeviceOf(frames::BytesOf(bytes));
    if (device && *device != decoder_.device_number()) other_devices_ |= 1u << *device;
  }

  // Raw data waits for the next command, which sends it first, with the message pause after
  // it; a DELAY sends it too. A gap still left over is waited for with DELAY.
  void WaitUntil(uint64_t time_ms, bool command) {
    if (!pacing_) return;
    const uint32_t message_pause = pacing_->message_pause_ms;
    if (time_ms > now_ms_ + (raw_waiting_ && command ? message_pause : 0)) {
      if (raw_waiting_) {
        now_ms_ += message_pause;
        slower_.now_ms += slower_.pacing.message_pause_ms;
      }
      const bool must_send = raw_waiting_;
      raw_waiting_ = false;
      uint64_t gap_ms = time_ms > now_ms_ ? time_ms - now_ms_ : 0;
      if (gap_ms == 0 && must_send) writer_.Line("DELAY=00");
      while (gap_ms > 0) {
        const uint32_t delay_ms =
            static_cast<uint32_t>(std::min<uint64_t>(gap_ms, kLongestDelayMs));
        writer_.Line("DELAY=" + FormatHex(static_cast<uint16_t>(delay_ms)));
        gap_ms -= delay_ms;
        now_ms_ += delay_ms;
        slower_.now_ms += delay_ms;
      }
    } else if (raw_waiting_ && command) {
      now_ms_ += message_pause;
      slower_.now_ms += slower_.pacing.message_pause_ms;
      raw_waiting_ = false;
    }
  }

  // Messages belong to one command only when nothing was waited for between them.
  bool Joins(const CommandMatcher::Held& previous, const CommandMatcher::Held& next) const {
    if (!pacing_) return true;
    return next.time_ms <= previous.time_ms + previous.bytes.size() * pacing_->byte_pause_ms +
                               pacing_->message_pause_ms;
  }

  const CommandDecoder& decoder_;
  std::optional<SettingsWriter> settings_;  // made at the first bulk dump
  ScriptWriter& writer_;
  std::optional<Pacing> pacing_;  // none for bytes without times
  uint64_t now_ms_;               // when the replay sends its next byte (milliseconds)
  uint64_t late_ms_ = 0;          // the most a message left later than its time
  Replay slower_;                 // the same lines at slower pauses
  bool carries_device_ = false;
  bool raw_waiting_ = false;  // raw data written since the last command or DELAY
  uint8_t running_status_ = 0;
  uint16_t other_devices_ = 0;  // a bit for each device whose XG or GS messages stayed data
  struct Paused {
    DecodedCommand command;
    std::vector<CommandMatcher::Held> held;
  };
  std::optional<Paused> paused_;  // a command with a pause of its own, waiting for what follows
  std::optional<CommandMatcher::Held> maybe_running_;  // perhaps sent under running status
  CommandMatcher matcher_;
};

// The SysEx parts the parser hands on: long enough for every message a command sends.
size_t SysExPartBytes(const CommandDecoder& decoder) {
  return std::max<size_t>(decoder.longest_message(), 1024);
}

// Whether bytes sent in this order hold a message whose checksum a run would refuse
// (common/checksum.h).
class WrongChecksums {
 public:
  void Put(std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) {
      const std::optional<ChecksumCheck> check = follower_.Put(byte);
      found_ = found_ || (check && !check->right());
    }
  }
  void Put(std::string_view bytes) {
    Put(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  bool found() const { return found_; }

 private:
  ChecksumFollower follower_;
  bool found_ = false;
};

constexpr std::string_view kChecksumsOff = " --checksums=off";

// What the header says of how the script is to be run: the device number whenever a message
// holds one (so that a KELVANE_DEVICE cannot change what the replay sends), the pauses of a
// timed file, and how late a slower replay of it would run.
struct HeaderFacts {
  bool name_device = false;
  // A message's checksum is wrong: the run that sends exactly these bytes checks none.
  bool checksums_off = false;
  std::optional<Pacing> pacing{};
  std::optional<Pacing> slower{};
  uint64_t slower_late_ms = 0;
};

void Header(const std::string& shown_name, std::optional<uint64_t> size,
            const ExplainRequest& request, const HeaderFacts& facts, ScriptWriter& writer) {
  writer.Line("// " + shown_name + (size ? ": " + std::to_string(*size) + " bytes" : "") +
              ", read back as a script by kelvane --explain");
  const auto switches = [](const Pacing& pacing) {
    return "--byte-pause=" + std::to_string(pacing.byte_pause_ms) +
           " --message-pause=" + std::to_string(pacing.message_pause_ms);
  };
  std::string line = "// kelvane";
  if (request.device_given || facts.name_device) {
    line.append(" --device=").append(FormatHex(request.device_number).substr(1));
  }
  if (facts.checksums_off) line.append(kChecksumsOff);
  if (facts.pacing) line.append(" ").append(switches(*facts.pacing));
  writer.Line(line + " NAME");
  if (facts.slower) {
    writer.Line("// each message leaves within 1 ms of its time; a receiver that needs " +
                switches(*facts.slower) + " makes the replay run up to " +
                std::to_string(facts.slower_late_ms) + " ms late");
  }
}

// Runs the explanation of a .mid's events, writing the lines to `writer` (none: only
// counted), and returns the explainer's findings.
struct Findings {
  uint64_t late_ms = 0;
  uint64_t slower_late_ms = 0;
  bool carries_device = false;
};

Findings ExplainEvents(std::string_view file, const CommandDecoder& decoder, ScriptWriter& writer,
                       Pacing pacing, uint64_t start_ms, std::optional<Pacing> slower = {}) {
  MidiFileReader reader(file);
  Explainer explainer(decoder, writer, pacing, start_ms, slower);
  MidiStreamParser parser(explainer, SysExPartBytes(decoder),
                          MidiStreamParser::RunningStatus::kAsSent);
  while (std::optional<MidiFileEvent> event = reader.Next()) {
    for (char byte : event->bytes) parser.Put(static_cast<uint8_t>(byte), event->time_ms());
  }
  parser.Finish();
  explainer.Finish();
  return {.late_ms = explainer.late_ms(),
          .slower_late_ms = explainer.slower_late_ms(),
          .carries_device = explainer.carries_device()};
}

// Pauses larger than these are taken for DELAYs rather than pacing (milliseconds): a slow or
// fragile receiver wants a byte pause of 15 and a message pause of 40.
constexpr uint32_t kLikeliestBytePauseMs = 20;
constexpr uint32_t kLikeliestMessagePauseMs = 40;
// The pauses are chosen so that the replay sends each message at its time (to the
// millisecond of the file's times); a replay later than this is worth saying (milliseconds).
constexpr uint64_t kLateLimitMs = 1;

// The pauses for a timed file: the largest byte pause, then the largest message pause, at
// which the replay of the script written for them sends no message later than its time,
// DELAYs making up the rest of each gap. Where messages coincide that is
// --byte-pause=0 --message-pause=0. Where every gap holds more than a receiver's pauses (a
// DELAY after each message), the default pauses are taken, which fit too. Each try is a
// replay of the file held in memory, found by halving.
Pacing ChoosePacing(std::string_view file, const CommandDecoder& decoder, uint64_t start_ms) {
  ScriptWriter counted(nullptr);
  const auto fits = [&](Pacing pacing) {
    return ExplainEvents(file, decoder, counted, pacing, start_ms).late_ms == 0;
  };
  // The largest value in [0, limit] for which `fits_at` holds (0 holds always), or limit + 1
  // when that holds too.
  const auto largest = [](uint32_t limit, const auto& fits_at) {
    uint32_t low = 0;
    uint32_t high = limit + 1;
    if (fits_at(high)) return high;
    while (high - low > 1) {
      const uint32_t middle = low + (high - low) / 2;
      (fits_at(middle) ? low : high) = middle;
    }
    return low;
  };
  uint32_t byte_pause = largest(kLikeliestBytePauseMs, [&](uint32_t ms) {
    return fits({.byte_pause_ms = ms, .message_pause_ms = 0});
  });
  if (byte_pause > kLikeliestBytePauseMs) byte_pause = kBytePauseMs;
  uint32_t message_pause = largest(kLikeliestMessagePauseMs, [&](uint32_t ms) {
    return fits({.byte_pause_ms = byte_pause, .message_pause_ms = ms});
  });
  if (message_pause > kLikeliestMessagePauseMs) message_pause = 0;
  const Pacing pacing{.byte_pause_ms = byte_pause, .message_pause_ms = message_pause};
  // The replay's decisions (running status, a command's own pause) follow the pauses, so a
  // larger pause is not always later: what halving found is checked, and none is the rest.
  if (fits(pacing)) return pacing;
  return Pacing{.byte_pause_ms = 0, .message_pause_ms = 0};
}

void ExplainMidiFile(const CommandDecoder& decoder, const ExplainRequest& request,
                     ScriptWriter& writer) {
  const std::string file = ReadMidiFile(SystemFiles(), request.name);
  const Pacing pacing = ChoosePacing(file, decoder, request.start_ms);
  // A receiver slower than the pauses chosen takes the usual byte pause.
  std::optional<Pacing> slower;
  if (pacing.byte_pause_ms < kBytePauseMs) {
    slower = Pacing{.byte_pause_ms = kBytePauseMs, .message_pause_ms = pacing.message_pause_ms};
  }
  ScriptWriter counted(nullptr);
  const Findings findings = ExplainEvents(file, decoder, counted, pacing, request.start_ms, slower);
  HeaderFacts facts{.name_device = findings.carries_device, .pacing = pacing};
  WrongChecksums wrong;
  MidiFileReader events(file);
  while (std::optional<MidiFileEvent> event = events.Next()) wrong.Put(event->bytes);
  facts.checksums_off = wrong.found();
  if (slower && findings.slower_late_ms > kLateLimitMs) {
    facts.slower = slower;
    facts.slower_late_ms = findings.slower_late_ms;
  }
  Header(request.name, file.size(), request, facts, writer);
  ExplainEvents(file, decoder, writer, pacing, request.start_ms);
}

// Finds whether any message of a byte stream holds a device number.
class DeviceScan : public MidiMessageSink {
 public:
  void ShortMessage(std::string_view, uint64_t) override {}
  void SysEx(std::string_view bytes, SysExPart part, uint64_t) override {
    if (part == SysExPart::kWhole || part == SysExPart::kFirst) {
      found = found || CarriesDeviceNumber(bytes);
    }
  }
  void Escape(std::string_view, uint64_t) override {}
  bool found = false;
};

void ExplainRawFile(const CommandDecoder& decoder, const ExplainRequest& request,
                    ScriptWriter& writer) {
  const bool standard_input = request.name == "-";
  ByteFile file =
      standard_input ? ByteFile::StandardInput("standard input") : ByteFile::Stream(request.name);
  // A regular file is read twice, first for the device numbers its messages hold and their
  // checksums; what is read as it comes may hold them, so its header names the device, and
  // a last comment says of a wrong checksum.
  HeaderFacts facts{.name_device = true};
  WrongChecksums wrong;
  if (file.regular()) {
    DeviceScan scan;
    MidiStreamParser parser(scan, 1024, MidiStreamParser::RunningStatus::kAsSent);
    for (std::span<const uint8_t> piece = file.Next(); !piece.empty(); piece = file.Next()) {
      if (!scan.found) {
        for (uint8_t byte : piece) parser.Put(byte, 0);
      }
      wrong.Put(piece);
    }
    parser.Finish();
    facts.name_device = scan.found;
    facts.checksums_off = wrong.found();
    file.SeekTo(0);
  }
  // A pipe's size is known at its end.
  Header(standard_input ? "standard input" : request.name,
         file.regular() ? std::optional<uint64_t>(file.size()) : std::nullopt, request, facts,
         writer);
  Explainer explainer(decoder, writer, std::nullopt, 0);
  MidiStreamParser parser(explainer, SysExPartBytes(decoder),
                          MidiStreamParser::RunningStatus::kAsSent);
  uint64_t total = 0;
  for (std::span<const uint8_t> piece = file.Next(); !piece.empty(); piece = file.Next()) {
    for (uint8_t byte : piece) parser.Put(byte, 0);
    if (!file.regular()) wrong.Put(piece);
    total += piece.size();
  }
  parser.Finish();
  explainer.Finish();
  if (!file.regular()) writer.Line("// " + std::to_string(total) + " bytes");
  if (!file.regular() && wrong.found()) {
    writer.Line("// holds a wrong checksum: run it with" + std::string(kChecksumsOff));
  }
  file.Close();
}

}  // namespace

std::vector<std::string> RawLines(std::string_view bytes, std::string comment) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size(); at += kRawBytesPerLine) {
    lines.push_back(RawLine(bytes.substr(at, kRawBytesPerLine)) +
                    (at == 0 ? Comment(std::move(comment)) : ""));
  }
  return lines;
}

void ExplainFile(Console& console, const ExplainRequest& request) {
  const CommandDecoder decoder(request.device_number);
  ScriptWriter writer([&console](std::string_view text) { console.Out(text); });
  if (IsMidiFileName(request.name) && request.name != "-") {
    try {
      ExplainMidiFile(decoder, request, writer);
    } catch (const MidiFileFault& fault) {
      throw RunStop(kExitInterfaceFailure, "ERROR: " + Printable(fault.Message(request.name)));
    }
  } else {
    ExplainRawFile(decoder, request, writer);
  }
  writer.Flush();
}

std::string ExplainBytes(std::string_view bytes, const CommandDecoder& decoder,
                         std::string_view name) {
  std::string script;
  ScriptWriter writer([&script](std::string_view text) { script.append(text); });
  ExplainRequest request{.name = std::string(name), .device_number = decoder.device_number()};
  DeviceScan scan;
  {
    MidiStreamParser parser(scan, 1024, MidiStreamParser::RunningStatus::kAsSent);
    for (char byte : bytes) parser.Put(static_cast<uint8_t>(byte), 0);
    parser.Finish();
  }
  WrongChecksums wrong;
  wrong.Put(bytes);
  Header(request.name, bytes.size(), request,
         HeaderFacts{.name_device = scan.found, .checksums_off = wrong.found()}, writer);
  Explainer explainer(decoder, writer, std::nullopt, 0);
  MidiStreamParser parser(explainer, SysExPartBytes(decoder),
                          MidiStreamParser::RunningStatus::kAsSent);
  for (char byte : bytes) parser.Put(static_cast<uint8_t>(byte), 0);
  parser.Finish();
  explainer.Finish();
  writer.Flush();
  return script;
}

// What a received script keeps while the bytes come: the table read backwards, the lines
// on their way to the file, and the messages being grouped into commands.
struct ReceivedScript::Writing {
  Writing(ByteSink& file, uint8_t device_number)
      : decoder(device_number),
        writer([&file](std::string_view text) {
          for (char byte : text) file.Put(static_cast<uint8_t>(byte));
        }),
        explainer(decoder, writer, std::nullopt, 0),
        parser(explainer, SysExPartBytes(decoder), MidiStreamParser::RunningStatus::kAsSent) {}
  CommandDecoder decoder;
  ScriptWriter writer;
  Explainer explainer;
  MidiStreamParser parser;
  WrongChecksums wrong;
  uint64_t bytes = 0;
};

ReceivedScript::ReceivedScript(std::unique_ptr<ByteSink> file, const std::string& name,
                               uint8_t device_number)
    : file_(std::move(file)), writing_(std::make_unique<Writing>(*file_, device_number)) {
  writing_->writer.Line("// " + Printable(name) + ": what was received, as a script by kelvane");
  writing_->writer.Line(
      "// kelvane" +
      (device_number != 0 ? " --device=" + FormatHex(device_number).substr(1) : std::string()) +
      " NAME");
}

ReceivedScript::~ReceivedScript() = default;

void ReceivedScript::Put(uint8_t byte) {
  writing_->parser.Put(byte, 0);
  writing_->wrong.Put(std::span(&byte, 1));
  ++writing_->bytes;
}

void ReceivedScript::Finish() {
  if (writing_) {
    writing_->parser.Finish();
    writing_->explainer.Finish();
    writing_->writer.Line("// " + std::to_string(writing_->bytes) + " bytes received");
    if (writing_->wrong.found()) {
      writing_->writer.Line("// holds a wrong checksum: run it with" + std::string(kChecksumsOff));
    }
    writing_->writer.Flush();
    writing_.reset();  // finished once, also when the run stops after this
  }
  file_->Finish();
}

}  // namespace kelvane
