// The item interpreter: normalise, split at "=", then the item kinds in order.
#include "commands/interpreter.h"

#include <string>

#include "commands/command_table.h"
#include "commands/midi_file.h"
#include "commands/scripts.h"
#include "commands/sysex_file.h"
#include "common/hex.h"
#include "common/path.h"
#include "common/text.h"
#include "mpu/sender.h"

namespace kelvane {
namespace {

// The item cut at its first "//" and without blanks, in its own case.
std::string WithoutCommentAndBlanks(std::string_view item) {
  std::string text(item);
  if (size_t comment = text.find("//"); comment != std::string::npos) text.erase(comment);
  std::erase(text, ' ');  // tabs and other control characters stay
  return text;
}

// Ignored: empty lines, switches on the command line, "/" and "-" comment lines in scripts.
bool IsIgnored(const std::string& text) {
  if (text.empty()) return true;
  if (text[0] == '-') return true;
  return text[0] == '/' && !IsPathNotSwitch(text);
}

// The line without the blanks at its ends and a "//" comment that follows a blank.
std::string Trimmed(std::string_view line) {
  std::string text(line);
  if (size_t comment = text.find("//"); comment != std::string::npos && comment > 0 &&
                                        (text[comment - 1] == ' ' || text[comment - 1] == '\t')) {
    text.erase(comment);
  }
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

CommandCall Split(std::string text) {
  CommandCall call;
  if (size_t equals = text.find('='); equals != std::string::npos) {
    call.value1 = text.substr(equals + 1);
    if (size_t second = call.value1.find('='); second != std::string::npos) {
      call.has_value2 = second + 1 < call.value1.size();
      call.has_value1 = second > 0;
    } else {
      call.has_value1 = !call.value1.empty();
    }
    text.erase(equals);
    if (size_t second = call.value1.find('='); second != std::string::npos) {
      call.value2 = call.value1.substr(second + 1);
      call.value1.erase(second);
    }
  }
  call.name = std::move(text);
  call.value1 = ZeroFill(std::move(call.value1));
  call.value2 = ZeroFill(std::move(call.value2));
  return call;
}

// An item on its way through the kinds; the file it names is looked up once, when first
// asked for.
class Item {
 public:
  explicit Item(const CommandCall& call) : call_(call) {}
  const CommandCall& call() const { return call_; }
  const std::optional<std::string>& File(const RunState& run) {
    if (!looked_up_) file_ = FindItemFile(run, call_.given_name);
    looked_up_ = true;
    return file_;
  }
  // For a "/" line in a script, an old-style comment unless it names a file that exists and
  // may be read: a lookup that fails (no permission, no descriptor free, a broken link)
  // leaves it a comment.
  bool IsComment(const RunState& run) {
    file_ = FindItemFile(run, call_.name, LookupFailure::kMeansNoFile);
    if (file_ && !run.files.MayRead(*file_)) file_.reset();
    looked_up_ = true;
    return !file_;
  }

 private:
  const CommandCall& call_;
  bool looked_up_ = false;
  std::optional<std::string> file_;
};

// A name meant as a file: its letters must never reach the synthesizer as data.
bool NamesAFile(const std::string& name) {
  return name.ends_with(".CFG") || name.ends_with(".SYX") || name.ends_with(".MID") ||
         name.ends_with(".MIDI") || IsPathNotSwitch(name);
}

bool TakeCommand(RunState& run, Item& item) {
  const Command* command = FindCommand(item.call().name);
  if (command == nullptr) return false;
  RunCommand(run, *command, item.call());
  return true;
}

bool TakeScriptFile(RunState& run, Item& item) {
  const std::optional<std::string>& file = item.File(run);
  if (!file || IsSysExFileName(*file) || IsMidiFileName(*file)) return false;
  RunScriptFile(run, *file);
  return true;
}

bool TakeMidiFile(RunState& run, Item& item) {
  const std::optional<std::string>& file = item.File(run);
  if (!file || !IsMidiFileName(*file)) return false;
  RunMidiFile(run, *file);
  return true;
}

bool TakeSysExFile(RunState& run, Item& item) {
  const std::optional<std::string>& file = item.File(run);
  if (!file || !IsSysExFileName(*file)) return false;
  RunSysExFile(run, *file);
  return true;
}

// Sends the raw data that waits, all but a last hex digit without its partner: that one waits
// on for the digit the next item may bring, so digits pair across items past the limit as
// they do below it.
void SendWholeBytesOfPendingData(RunState& run) {
  std::string lone_digit;
  if (CountHexDigits(run.pending_data) % 2 != 0) {
    const size_t last = run.pending_data.find_last_of("0123456789ABCDEF");
    lone_digit = run.pending_data.substr(last);
    run.pending_data.erase(last);
  }
  SendMessage(run, "", "");
  run.pending_data = std::move(lone_digit);
}

bool TakeRawData(RunState& run, Item& item) {
  const std::string& name = item.call().name;
  if (NamesAFile(name) || !ReadsAsMidiData(name)) return false;
  run.pending_data += name;  // raw data leaves with the next message
  if (run.pending_data.size() >= kPendingDataLimit) SendWholeBytesOfPendingData(run);
  return true;
}

// The folder an item names where a script was looked for (NAME, NAME.CFG, here or beside the
// script being read), as the item names it; nothing when there is none.
std::optional<std::string> FolderNamed(RunState& run, const std::string& given) {
  if (given.empty()) return std::nullopt;
  for (const std::string& name : {given + ".CFG", given}) {
    if (run.files.IsFolder(name)) return name;
    if (!run.script_folder.empty() && !IsRootedPath(name) &&
        run.files.IsFolder(PathInFolder(run.script_folder, name))) {
      return name;
    }
  }
  return std::nullopt;
}

// The name in the warning is the user's, as written.
bool Refuse(RunState& run, Item& item) {
  const std::string& name = item.call().name;
  const std::string& given = item.call().given_name;
  if (const std::optional<std::string> folder = FolderNamed(run, given)) {
    run.Warn("Not a script: " + *folder + " (is a directory)");
  } else if (NamesAFile(name)) {
    run.Warn("File not found: " + given);
  } else if (std::optional<std::string_view> meant = SuggestCommand(name)) {
    run.Warn("Unknown command or file: " + given + " (did you mean " + std::string(*meant) + "?)");
  } else {
    run.Warn("Unknown command or file: " + given);
  }
  return true;
}

// What an item is, tried in this order: the first kind that takes it wins.
constexpr bool (*kItemKinds[])(RunState& run, Item& item) = {
    TakeCommand,     // a name of the command table
    TakeScriptFile,  // names a file of items (NAME.CFG or NAME)
    TakeMidiFile,    // names a file whose name ends in ".mid" or ".midi": timed events
    TakeSysExFile,   // names a file whose name ends in ".syx": MIDI bytes
    TakeRawData,     // reads as hex MIDI data: sent with the next message
    Refuse,          // none of these: a warning, and nothing is sent
};

}  // namespace

std::optional<CommandCall> ParseItem(std::string_view item) {
  std::string given = WithoutCommentAndBlanks(item);
  std::string text = UpperCase(given);
  if (IsIgnored(text)) return std::nullopt;
  CommandCall call = Split(std::move(text));
  given.resize(call.name.size());  // upper-casing keeps every byte where it was
  call.given_name = std::move(given);
  return call;
}

bool ReadsAsMidiData(std::string_view name) {
  bool after_digit = false;
  for (char c : name) {
    const bool letter = c >= 'A' && c <= 'Z';
    if (letter && HexDigitValue(c) < 0 && !(c == 'H' && after_digit)) return false;
    after_digit = HexDigitValue(c) >= 0;
  }
  return true;
}

namespace {

using ItemKind = bool (*)(RunState& run, Item& item);

// Runs the item as the first kind that takes it, and says which did; none for an item that is
// ignored. `dot`: the quiet mode's dot for the item.
ItemKind RunItem(RunState& run, std::string_view text, bool dot) {
  // A switch written in a script is a comment there, but the user meant it to act: say so.
  if (run.script_depth > 0 && run.switch_in_script != nullptr) {
    const std::string line = Trimmed(text);
    if (const std::optional<std::string> hint = run.switch_in_script(line)) {
      run.Warn(line + " in " + run.script_path +
               " is a comment: switches hold only on the command line" + *hint);
      return nullptr;
    }
  }
  const std::optional<CommandCall> call = ParseItem(text);
  if (!call) return nullptr;
  Item item(*call);
  if (run.script_depth > 0 && call->name[0] == '/' && item.IsComment(run)) return nullptr;
  ItemKind taken = nullptr;
  for (ItemKind take : kItemKinds) {
    if (take(run, item)) {
      taken = take;
      break;
    }
  }
  if (dot && run.quiet_mode) run.Print(".");
  return taken;
}

}  // namespace

void ProcessItem(RunState& run, std::string_view text) { RunItem(run, text, true); }

void PiecedLine::Take(RunState& run, std::string_view piece, bool last) {
  if (state_ == State::kFirst) {
    state_ = RunItem(run, piece, false) == TakeRawData ? State::kRawData : State::kDropped;
  } else if (state_ == State::kRawData) {
    if (const std::optional<CommandCall> call = ParseItem(piece)) {
      Item item(*call);
      if (!ReadsAsMidiData(call->name) || !TakeRawData(run, item)) {
        Refuse(run, item);
        state_ = State::kDropped;
      }
    }
  }
  if (!last) return;
  if (run.quiet_mode) run.Print(".");
  state_ = State::kFirst;
}

}  // namespace kelvane
