// --settings: every item read into the state model, nothing sent, and the script written.
#include <algorithm>
#include <optional>

#include "commands/command_table.h"
#include "commands/frames.h"
#include "commands/interpreter.h"
#include "commands/midi_file.h"
#include "commands/scripts.h"
#include "common/checksum.h"
#include "common/hex.h"
#include "common/midi_stream.h"
#include "common/stop.h"
#include "common/text.h"
#include "explain/settings.h"
#include "mpu/registers.h"
#include "mpu/sender.h"
#include "system/byte_file.h"

namespace kelvane {
namespace {

// A SysEx longer than this goes to the model in parts, which it keeps as data (bytes).
constexpr size_t kLongestHeldSysEx = 64 * 1024;

// An interface that is always ready and keeps the data bytes written to it.
class MemoryPort : public Port {
 public:
  explicit MemoryPort(uint16_t base) : base_(base) {}
  uint8_t Read(uint16_t address) override {
    return address == base_ ? mpu401::kAcknowledge : 0;  // ready, a reset acknowledged
  }
  void Write(uint16_t address, uint8_t value) override {
    if (address == base_) bytes.push_back(static_cast<char>(value));
  }
  std::string bytes;

 private:
  uint16_t base_;
};

// Time that passes at once: pauses and DELAY cost nothing here.
class MemoryClock : public Clock {
 public:
  void DelayMs(uint32_t ms) override { now_ms_ += ms; }
  uint64_t NowMs() const override { return now_ms_; }

 private:
  uint64_t now_ms_ = 0;
};

// The capture run's console: its "Sending" lines are nobody's; warnings go on.
class WarningsOnly : public Console {
 public:
  explicit WarningsOnly(Console& console) : console_(console) {}
  void Out(std::string_view) override {}
  void Err(std::string_view text) override { console_.Err(text); }

 private:
  Console& console_;
};

class StateFeeder : public MidiMessageSink {
 public:
  explicit StateFeeder(SynthesizerState& state) : state_(state) {}
  void ShortMessage(std::string_view bytes, uint64_t) override { state_.Apply(bytes); }
  void SysEx(std::string_view bytes, SysExPart part, uint64_t) override {
    part == SysExPart::kWhole ? state_.Apply(bytes) : state_.KeepUnmodelled(bytes);
  }
  void Escape(std::string_view bytes, uint64_t) override { state_.KeepUnmodelled(bytes); }

 private:
  SynthesizerState& state_;
};

// Reads the items one after the other into one stream of bytes for the model.
class SettingsReader {
 public:
  SettingsReader(RunState& run, SynthesizerState& state)
      : run_(run),
        feeder_(state),
        parser_(feeder_, kLongestHeldSysEx),
        console_(run.console),
        capture_(console_, run.files),
        port_(capture_.port_base) {
    capture_.port = &port_;
    capture_.clock = &clock_;
    capture_.pauses = Pauses{.byte_us = 0};
    capture_.device_number = run.device_number;
    capture_.checksums = run.checksums;
    capture_.output_name = "--settings";
  }

  // The item as the header names it: a file with its size.
  std::string Read(const std::string& item) {
    if (item == "-") return ReadStandardInput();
    const std::optional<CommandCall> call = ParseItem(item);
    if (!call) return item;
    std::optional<std::string> path;
    if (FindCommand(call->name) == nullptr) path = FindItemFile(run_, call->given_name);
    if (!path) {
      RunInCapture(item);
      return item;
    }
    ByteFile sized(*path);
    const uint64_t size = sized.size();
    sized.Close();
    const std::string shown = *path + ": " + std::to_string(size) + " bytes";
    if (IsMidiFileName(*path)) {
      ReadMidi(*path);
      return shown;
    }
    ByteFile file = ByteFile::Stream(*path);
    std::span<const uint8_t> piece = file.Next();
    // A script begins with text; any other file is bytes, as a capture holds them.
    if (!EndsWithIgnoringCase(*path, ".syx") && (piece.empty() || piece[0] < 0x80)) {
      file.Close();
      RunInCapture(item);
      return shown;
    }
    for (; !piece.empty(); piece = file.Next()) Feed(piece);
    file.Close();
    return shown;
  }

  void Finish() {
    parser_.Finish();
    run_.refusals += capture_.refusals;
  }

 private:
  void Feed(std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) parser_.Put(byte, 0);
  }

  void RunInCapture(const std::string& item) {
    ProcessItem(capture_, item);
    SendMessage(capture_, "", "");  // raw data that waits goes too
    Feed(std::span(reinterpret_cast<const uint8_t*>(port_.bytes.data()), port_.bytes.size()));
    port_.bytes.clear();
  }

  void ReadMidi(const std::string& path) {
    try {
      const std::string file = ReadMidiFile(run_.files, path);
      MidiFileReader events(file);
      while (std::optional<MidiFileEvent> event = events.Next()) {
        Feed(std::span(reinterpret_cast<const uint8_t*>(event->bytes.data()), event->bytes.size()));
      }
    } catch (const MidiFileFault& fault) {
      throw RunStop(kExitInterfaceFailure, "ERROR: " + Printable(fault.Message(path)));
    }
  }

  // Standard input: bytes, or a script when it begins with text.
  std::string ReadStandardInput() {
    ByteFile file = ByteFile::StandardInput("standard input");
    std::string bytes;
    for (std::span<const uint8_t> piece = file.Next(); !piece.empty(); piece = file.Next()) {
      bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    }
    file.Close();
    if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) < 0x80) {
      for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        RunInCapture(bytes.substr(start, end - start));
        start = end + 1;
      }
    } else {
      Feed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    return "standard input: " + std::to_string(bytes.size()) + " bytes";
  }

  RunState& run_;
  StateFeeder feeder_;
  MidiStreamParser parser_;
  WarningsOnly console_;
  RunState capture_;
  MemoryPort port_;
  MemoryClock clock_;
};

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
  return joined;
}

std::string_view ResetName(SettingsReset reset) {
  if (reset == SettingsReset::kGm) return "GM System On";
  return reset == SettingsReset::kGs ? "GS reset" : "XG System On";
}

}  // namespace

void WriteSettings(RunState& run, Console& script, const SettingsRequest& request) {
  WriteSettings(run, script, request, CommandDecoder(run.device_number));
}

void WriteSettings(RunState& run, Console& script, const SettingsRequest& request,
                   const CommandDecoder& decoder) {
  SynthesizerState state(run.device_number);
  std::vector<std::string> read;
  {
    SettingsReader reader(run, state);
    for (const std::string& item : request.items) read.push_back(reader.Read(item));
    reader.Finish();
  }
  const SettingsWriter writer(decoder);
  std::string text = "// " + Joined(read) + "; the settings they make, by kelvane --settings" +
                     (request.changes_only ? " --changes" : "") + "\n";
  // A message kept as data with a wrong checksum is sent again only with the check off.
  const bool wrong_checksum =
      std::ranges::any_of(state.unmodelled(), [](const SynthesizerState::Unmodelled& message) {
        const std::optional<ChecksumCheck> check = CheckChecksum(frames::BytesOf(message.bytes));
        return check && !check->right();
      });
  if (run.device_number != 0 || wrong_checksum) {
    text += "// kelvane" +
            (run.device_number != 0 ? " --device=" + FormatHex(run.device_number).substr(1) : "") +
            (wrong_checksum ? " --checksums=off" : "") + " NAME\n";
  }
  if (request.changes_only) {
    text += "// only what differs from the defaults after " +
            std::string(ResetName(state.reset())) +
            (state.reset() == SettingsReset::kNone ? " (the input holds no reset)" : "") + "\n";
    const auto played = std::ranges::count_if(
        state.unmodelled(), [](const SynthesizerState::Unmodelled& m) { return m.PlaysOnly(); });
    if (played > 0) {
      text += "// left out: " + std::to_string(played) +
              " channel and real-time messages that set nothing kept here (notes, controllers)\n";
    }
  }
  for (const std::string& line : writer.Lines(state, request.changes_only)) {
    text.append(line).append("\n");
  }
  script.Out(text);
}

}  // namespace kelvane
