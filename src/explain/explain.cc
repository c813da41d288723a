// A capture read back as a script.
#include "explain/explain.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "commands/frames.h"
#include "common/hex.h"
#include "common/midi_stream.h"
#include "common/stop.h"
#include "common/text.h"
#include "explain/midi_file.h"
#include "mpu/sender.h"
#include "system/byte_file.h"

namespace kelvane {
namespace {

// Script text is handed to the console in pieces of about this much (bytes).
constexpr size_t kWriteBytes = 16 * 1024;
// A comment shows at most this many bytes of a message's data.
constexpr size_t kCommentTextLimit = 96;
constexpr uint32_t kLongestDelayMs = 0xFFFF;

using Write = std::function<void(std::string_view text)>;

// The pauses a timed capture was made with, as far as its gaps tell.
struct Pacing {
  uint32_t byte_pause_ms = kBytePauseMs;
  uint32_t message_pause_ms = 0;
};

// Lines, handed on a piece at a time.
class ScriptWriter {
 public:
  explicit ScriptWriter(Write write) : write_(std::move(write)) {}
  ~ScriptWriter() = default;
  void Line(std::string_view line) {
    text_.append(line).append("\n");
    if (text_.size() >= kWriteBytes) Flush();
  }
  void Flush() {
    if (text_.empty()) return;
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
  Explainer(const CommandDecoder& decoder, ScriptWriter& writer, std::optional<Pacing> pacing,
            uint64_t start_ms)
      : decoder_(decoder),
        writer_(writer),
        pacing_(pacing),
        now_ms_(start_ms),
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
        now_ms_ += command->bytes() * pacing_->byte_pause_ms +
                   command->sends * pacing_->message_pause_ms + command->own_pause_ms;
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
    const std::string_view bytes = held.bytes;
    for (size_t at = 0; at < bytes.size(); at += kRawBytesPerLine) {
      writer_.Line(RawLine(bytes.substr(at, kRawBytesPerLine)) +
                   (at == 0 ? Comment(std::move(comment)) : ""));
    }
    if (pacing_) now_ms_ += bytes.size() * pacing_->byte_pause_ms;
    raw_waiting_ = true;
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
      if (raw_waiting_) now_ms_ += message_pause;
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
      }
    } else if (raw_waiting_ && command) {
      now_ms_ += message_pause;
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
  ScriptWriter& writer_;
  std::optional<Pacing> pacing_;  // none for bytes without times
  uint64_t now_ms_;               // when the replay sends its next byte (milliseconds)
  bool raw_waiting_ = false;      // raw data written since the last command or DELAY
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

void Header(const std::string& shown_name, std::optional<uint64_t> size,
            const ExplainRequest& request, std::optional<Pacing> pacing, ScriptWriter& writer) {
  writer.Line("// " + shown_name + (size ? ": " + std::to_string(*size) + " bytes" : "") +
              ", read back as a script by kelvane --explain");
  std::string switches;
  if (request.device_given) switches += " --device=" + FormatHex(request.device_number).substr(1);
  if (pacing) {
    switches += " --byte-pause=" + std::to_string(pacing->byte_pause_ms) +
                " --message-pause=" + std::to_string(pacing->message_pause_ms);
  }
  writer.Line("// kelvane" + switches + " NAME");
  if (pacing) {
    writer.Line("// made with --byte-pause=" + std::to_string(pacing->byte_pause_ms) +
                " --message-pause=" + std::to_string(pacing->message_pause_ms));
  }
}

// Calls `gap(ms, bytes)` for each gap between the times of the file's events, with the bytes
// sent at the time before it; a command's own pause after its message (MODE's) is not part
// of a gap that holds it.
void ForEachGap(const std::string& path, const CommandDecoder& decoder,
                const std::function<void(uint64_t, uint64_t)>& gap) {
  MidiFileReader events(path);
  std::optional<uint64_t> time_ms;
  uint64_t bytes = 0;
  uint64_t own_pause_ms = 0;
  uint8_t running_status = 0;
  while (std::optional<MidiFileEvent> event = events.Next()) {
    if (time_ms && event->time_ms != *time_ms) {
      const uint64_t ms = event->time_ms - *time_ms;
      // A gap shorter than the pause: the command will be written as data.
      gap(ms >= own_pause_ms ? ms - own_pause_ms : ms, bytes);
      bytes = 0;
    }
    time_ms = event->time_ms;
    // A channel message that may have gone under running status counts without its status.
    const uint8_t status = static_cast<uint8_t>(event->bytes[0]);
    bytes += event->bytes.size() - (status == running_status && event->bytes.size() > 1 ? 1 : 0);
    if (status >= 0x80 && status < 0xF8) running_status = status < 0xF0 ? status : 0;
    const DecodedCommand* command = decoder.CommandFor(event->bytes);
    own_pause_ms = command != nullptr ? command->own_pause_ms : 0;
  }
}

// Pauses longer than these are taken for DELAYs rather than pacing (milliseconds): a slow or
// fragile receiver wants a byte pause of 15 and a message pause of 40.
constexpr uint64_t kLikeliestBytePauseMs = 20;
constexpr uint64_t kLikeliestMessagePauseMs = 40;

// The pauses a timed file was made with, as far as its gaps tell: the largest byte pause that
// every gap holds after the bytes before it (a message that may have gone under running
// status counted without its status byte), then the least message pause left over. Larger
// guesses would read better where a gap holds more (a DELAY), but would make the replay late
// where a gap holds less: these make every gap exactly, DELAYs making up the rest. Where every gap
// holds more than a receiver's pauses (a DELAY after each message), the default pauses are taken
// instead, which fit too. Memory stays bounded: the file is read twice.
Pacing GuessPacing(const std::string& path, const CommandDecoder& decoder) {
  std::optional<uint64_t> byte_pause;
  ForEachGap(path, decoder, [&](uint64_t gap, uint64_t bytes) {
    byte_pause = std::min<uint64_t>(byte_pause.value_or(kBytePauseLimitMs), gap / bytes);
  });
  if (!byte_pause) return Pacing{};
  if (*byte_pause > kLikeliestBytePauseMs) byte_pause = kBytePauseMs;
  std::optional<uint64_t> message_pause;
  ForEachGap(path, decoder, [&](uint64_t gap, uint64_t bytes) {
    message_pause =
        std::min<uint64_t>(message_pause.value_or(kMessagePauseLimitMs), gap - bytes * *byte_pause);
  });
  if (message_pause > kLikeliestMessagePauseMs) message_pause = 0;
  return Pacing{.byte_pause_ms = static_cast<uint32_t>(*byte_pause),
                .message_pause_ms = static_cast<uint32_t>(message_pause.value_or(0))};
}

void ExplainMidiFile(const CommandDecoder& decoder, const ExplainRequest& request,
                     ScriptWriter& writer) {
  const Pacing pacing = GuessPacing(request.name, decoder);
  MidiFileReader reader(request.name);
  ByteFile sized(request.name);
  const uint64_t size = sized.size();
  sized.Close();
  Header(request.name, size, request, pacing, writer);
  Explainer explainer(decoder, writer, pacing, request.start_ms);
  MidiStreamParser parser(explainer, SysExPartBytes(decoder),
                          MidiStreamParser::RunningStatus::kAsSent);
  while (std::optional<MidiFileEvent> event = reader.Next()) {
    for (char byte : event->bytes) parser.Put(static_cast<uint8_t>(byte), event->time_ms);
  }
  parser.Finish();
  explainer.Finish();
}

void ExplainRawFile(const CommandDecoder& decoder, const ExplainRequest& request,
                    ScriptWriter& writer) {
  const bool standard_input = request.name == "-";
  ByteFile file =
      standard_input ? ByteFile::StandardInput("standard input") : ByteFile::Stream(request.name);
  // A pipe's size is known at its end.
  Header(standard_input ? "standard input" : request.name,
         file.regular() ? std::optional<uint64_t>(file.size()) : std::nullopt, request,
         std::nullopt, writer);
  Explainer explainer(decoder, writer, std::nullopt, 0);
  MidiStreamParser parser(explainer, SysExPartBytes(decoder),
                          MidiStreamParser::RunningStatus::kAsSent);
  uint64_t total = 0;
  for (std::span<const uint8_t> piece = file.Next(); !piece.empty(); piece = file.Next()) {
    for (uint8_t byte : piece) parser.Put(byte, 0);
    total += piece.size();
  }
  parser.Finish();
  explainer.Finish();
  if (!file.regular()) writer.Line("// " + std::to_string(total) + " bytes");
  file.Close();
}

// True for a name that ExplainFile reads as a Standard MIDI File.
bool IsMidiFileName(std::string_view name) {
  return EndsWithIgnoringCase(name, ".mid") || EndsWithIgnoringCase(name, ".midi");
}

}  // namespace

void ExplainFile(Console& console, const ExplainRequest& request) {
  const CommandDecoder decoder(request.device_number);
  ScriptWriter writer([&console](std::string_view text) { console.Out(text); });
  if (IsMidiFileName(request.name) && request.name != "-") {
    try {
      ExplainMidiFile(decoder, request, writer);
    } catch (const NotAMidiFile&) {
      throw RunStop(kExitInterfaceFailure, "ERROR: Not a MIDI file: " + request.name);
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
  Header(request.name, bytes.size(), request, std::nullopt, writer);
  Explainer explainer(decoder, writer, std::nullopt, 0);
  MidiStreamParser parser(explainer, SysExPartBytes(decoder),
                          MidiStreamParser::RunningStatus::kAsSent);
  for (char byte : bytes) parser.Put(static_cast<uint8_t>(byte), 0);
  parser.Finish();
  explainer.Finish();
  writer.Flush();
  return script;
}

}  // namespace kelvane
