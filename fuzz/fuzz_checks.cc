// The fuzz harness: decoding an input, the run's private directory, and the checks.
//
// Every message leaves through the sender (SendMessage and its byte forms), which sends
// pending raw data (as the user typed it) ahead of the command's own message. To tell the two
// apart the harness is the run's message observer, so each message is seen with the pending
// text and the command's bytes it was given.
#include "fuzz/fuzz_checks.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "commands/interpreter.h"
#include "common/hex.h"
#include "common/run_state.h"
#include "common/stop.h"
#include "common/text.h"
#include "mpu/sender.h"
#include "system/fd_io.h"
#include "system/system_files.h"
#include "system/virtual_clock.h"
#include "testing/files.h"
#include "testing/hex_bytes.h"
#include "testing/simulated_mpu.h"

namespace kelvane::fuzzing {
namespace {

using Bytes = std::vector<uint8_t>;

// Budget per input, so that scripts that fan out (each naming the next many times) stay
// quick: the run is stopped as by a failed console write once it is spent.
constexpr int kMaxScriptRuns = 48;
constexpr size_t kMaxConsoleBytes = 1 << 20;
constexpr int kConsoleFailureStatus = 28;  // ENOSPC, as from a full disk

// ---- Injected faults of the system -------------------------------------------------------
//
// The harness stands in for two functions of the system: opendir, which fails with EMFILE
// while lookups are made to fail, and the global allocation functions, which count the
// allocations of the run and fail the chosen one. Allocations by the harness itself
// (its records and checks) are not counted, so that only the program meets the fault.

struct FaultState {
  bool lookups_fail = false;
  long allocations_left = -1;  // the allocation that sees this reach 0 fails; -1: none
  bool allocation_failed = false;
  int harness_depth = 0;  // inside the harness's own code
};
FaultState faults;

// Marks the harness's own code while it lives.
class InHarness {
 public:
  InHarness() { ++faults.harness_depth; }
  ~InHarness() { --faults.harness_depth; }
  InHarness(const InHarness&) = delete;
  InHarness& operator=(const InHarness&) = delete;
};

// ---- Decoding ----------------------------------------------------------------------------

std::vector<std::string> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of(separators, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// False for an item that the interpreter could take as a path (a name holding "/"): such a
// name could reach any file of the machine. Lines that it ignores are fine.
bool StaysInDirectory(std::string_view line) {
  const std::optional<CommandCall> call = ParseItem(line);
  return !call || call->name.find('/') == std::string::npos;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 32 || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<FileSpec> DecodeFile(std::string_view section) {
  const size_t line_end = std::min(section.find('\n'), section.size());
  std::string_view head = section.substr(0, line_end);
  FileSpec file;
  if (head.starts_with('|')) {
    file.kind = FileSpec::Kind::kFifo;
    head.remove_prefix(1);
  } else if (head.starts_with('@')) {
    file.kind = FileSpec::Kind::kDirectory;
    head.remove_prefix(1);
  } else if (size_t arrow = head.find('>'); arrow != std::string_view::npos) {
    file.kind = FileSpec::Kind::kSymlink;
    file.contents = head.substr(arrow + 1);
    if (!IsPlainName(file.contents)) return std::nullopt;
    head = head.substr(0, arrow);
  } else if (line_end < section.size()) {
    file.contents = section.substr(line_end + 1);
    for (std::string_view line : Split(file.contents, "\r\n\x1A")) {
      if (!StaysInDirectory(line)) return std::nullopt;
    }
    std::replace(file.contents.begin(), file.contents.end(), '\x01', '\0');
  }
  if (!IsPlainName(head)) return std::nullopt;
  file.name = head;
  return file;
}

// ---- The run's directory -----------------------------------------------------------------

// One directory per process, emptied before every input and removed at exit.
const testing::TempFolder& ScratchDirectory() {
  static const testing::TempFolder folder;
  return folder;
}

void WriteFileSpec(const FileSpec& file) {
  switch (file.kind) {
    case FileSpec::Kind::kRegular: {
      // Never through a link or into a FIFO made by an earlier section.
      UniqueFd fd(::open(file.name.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
      if (fd.valid()) WriteAll(fd.get(), file.contents);
      break;
    }
    case FileSpec::Kind::kFifo:
      ::mkfifo(file.name.c_str(), 0644);
      break;
    case FileSpec::Kind::kDirectory:
      ::mkdir(file.name.c_str(), 0755);
      break;
    case FileSpec::Kind::kSymlink:
      if (::symlink(file.contents.c_str(), file.name.c_str()) != 0) break;  // the case runs without
      break;
  }
}

// Works in the scratch directory while it lives, with the case's files in it.
class InScratchDirectory {
 public:
  explicit InScratchDirectory(const std::vector<FileSpec>& files)
      : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    ScratchDirectory().Clear();
    if (::chdir(ScratchDirectory().path().c_str()) != 0) std::abort();
    for (const FileSpec& file : files) WriteFileSpec(file);
  }
  ~InScratchDirectory() {
    if (::fchdir(previous_.get()) != 0) std::abort();
  }

 private:
  UniqueFd previous_;
};

// ---- The checks --------------------------------------------------------------------------

using testing::HexText;

bool IsRealTime(uint8_t byte) { return byte >= 0xF8 && byte != 0xF9 && byte != 0xFD; }

// The running status after `bytes`, from `running` before them.
uint8_t RunningStatusAfter(std::span<const uint8_t> bytes, uint8_t running) {
  for (uint8_t byte : bytes) {
    if (byte >= 0x80 && byte < 0xF8) running = byte < 0xF0 ? byte : 0;
  }
  return running;
}

// True when `bytes` are whole MIDI messages as the commands send them and a byte file may
// hold them: a system-exclusive message F0, data bytes, F7; a channel message, its status
// byte (or, under the running status in force, none) followed by at least as many data bytes
// as it takes (control change: controller and value); a system common message with its data;
// real-time bytes anywhere.
bool IsWellFormed(const Bytes& bytes, uint8_t running) {
  if (bytes.empty()) return false;
  size_t i = 0;
  const auto data_bytes = [&]() {
    size_t data = 0;
    for (; i < bytes.size() && (bytes[i] < 0x80 || IsRealTime(bytes[i])); ++i) {
      if (bytes[i] < 0x80) ++data;
    }
    return data;
  };
  while (i < bytes.size()) {
    if (IsRealTime(bytes[i])) {
      ++i;
      continue;
    }
    const bool under_running_status = bytes[i] < 0x80;
    const uint8_t status = under_running_status ? running : bytes[i++];
    const size_t data = data_bytes();
    if (status == 0xF0) {
      if (i == bytes.size() || bytes[i] != 0xF7) return false;
      ++i;
      running = 0;
    } else if (status >= 0x80 && status < 0xF0) {
      const bool one_data_byte = (status & 0xE0) == 0xC0;  // program change, channel pressure
      if (data < (one_data_byte ? 1u : 2u)) return false;
      running = status;
    } else if (status == 0xF1 || status == 0xF3 || status == 0xF2 || status == 0xF6) {
      if (data != (status == 0xF2 ? 2u : status == 0xF6 ? 0u : 1u)) return false;
      running = 0;
    } else {
      return false;  // a data byte without status, or a system byte of another kind
    }
  }
  return true;
}

class Checker : public MessageObserver {
 public:
  void Fail(const std::string& what) {
    if (failures_.size() < 8) failures_.push_back(what);
  }
  int messages() const { return messages_; }
  const Bytes& sent() const { return data_bytes_; }
  std::string Failures() const {
    std::string text;
    for (const std::string& failure : failures_) text += failure + "\n";
    return text;
  }

  // A stop the harness raises itself (failed console, user break): nothing may follow it.
  void MarkStopped() { stopped_ = true; }
  std::string ending = "completed";

  void OnWrite(uint16_t address, uint16_t port_base, uint8_t value, uint64_t now_ms);
  // The sender's calls: the harness's own work, which no injected fault may hit.
  void MessageBegins(const RunState& run, std::string_view text) override;
  void MessageBytes(std::span<const uint8_t> bytes) override;
  void MessageEnds(const RunState& run, bool completed) override;

 private:
  struct Message {
    Bytes pending;  // what the pending raw data spells
    Bytes command;  // what the command's text spells
    std::string data;
    size_t first_byte = 0;  // index into data_bytes_
  };

  std::vector<std::string> failures_;
  int messages_ = 0;
  bool stopped_ = false;
  Bytes data_bytes_;
  uint8_t running_ = 0;  // the running status after data_bytes_[0, running_scanned_)
  size_t running_scanned_ = 0;
  std::optional<uint64_t> last_data_ms_;
  uint64_t least_gap_ms_ = kBytePauseMs;  // before the next data byte
  const RunState* run_ = nullptr;         // the run whose messages are seen
  std::optional<Message> message_;
};

void Checker::OnWrite(uint16_t address, uint16_t port_base, uint8_t value, uint64_t now_ms) {
  if (stopped_) Fail("a register was written after the run stopped");
  if (std::uncaught_exceptions() > 0) Fail("a register was written while a stop unwinds");
  if (address != port_base) {
    if (value != 0xFF && value != 0x3F) Fail("command register got " + FormatHex(value));
    return;
  }
  if (!message_) Fail("data byte " + FormatHex(value) + " sent outside SendMessage");
  if (last_data_ms_ && now_ms < *last_data_ms_ + least_gap_ms_) {
    Fail("two data bytes less than " + std::to_string(least_gap_ms_) + " ms apart");
  }
  last_data_ms_ = now_ms;
  // The pauses in force at this byte (a script may set them): the byte pause, or at a
  // chunk's end the chunk pause in its place; whole milliseconds on the virtual clock.
  const Pauses& pauses = run_ != nullptr ? run_->pauses : Pauses{};
  const uint32_t least_us = pauses.chunk_bytes > 0
                                ? std::min(pauses.byte_us, pauses.chunk_pause_ms * 1000)
                                : pauses.byte_us;
  least_gap_ms_ = least_us / 1000;
  data_bytes_.push_back(value);
}

void Checker::MessageBegins(const RunState& run, std::string_view text) {
  InHarness harness;
  if (message_) Fail("SendMessage entered twice");
  run_ = &run;
  ++messages_;
  message_ =
      Message{testing::HexBytes(run.pending_data), {}, std::string(text), data_bytes_.size()};
}

void Checker::MessageBytes(std::span<const uint8_t> bytes) {
  InHarness harness;
  if (!message_) return Fail("message bytes outside a message");
  message_->command.insert(message_->command.end(), bytes.begin(), bytes.end());
}

void Checker::MessageEnds(const RunState& run, bool completed) {
  InHarness harness;
  const Message message = std::move(*message_);
  message_.reset();
  const Bytes sent(data_bytes_.begin() + static_cast<ptrdiff_t>(message.first_byte),
                   data_bytes_.end());
  Bytes expected = message.pending;
  expected.insert(expected.end(), message.command.begin(), message.command.end());
  const bool prefix =
      sent.size() <= expected.size() && std::equal(sent.begin(), sent.end(), expected.begin());
  if (completed ? sent != expected : !prefix) {
    Fail("sent [" + HexText(sent) + "], expected " + (completed ? "" : "a prefix of ") + "[" +
         HexText(expected) + "]");
  }
  if (completed && !run.pending_data.empty()) Fail("pending data left after SendMessage");
  if (message.command.empty()) return;
  if (CountHexDigits(message.data) % 2 != 0) {
    Fail("odd number of digits in \"" + message.data + "\"");
  }
  // The running status in force when the message's own bytes began.
  const std::span<const uint8_t> before(data_bytes_.data(), message.first_byte);
  const uint8_t running = RunningStatusAfter(
      message.pending, RunningStatusAfter(before.subspan(running_scanned_), running_));
  running_ = RunningStatusAfter(before.subspan(running_scanned_), running_);
  running_scanned_ = message.first_byte;
  if (!IsWellFormed(message.command, running)) {
    Fail("malformed message [" + HexText(message.command) + "]");
  }
}

// ---- The run's surroundings --------------------------------------------------------------

class CheckedPort : public Port {
 public:
  CheckedPort(testing::SimulatedMpu& mpu, const Clock& clock, uint16_t base, Checker& checker)
      : mpu_(mpu), clock_(clock), base_(base), checker_(checker) {}
  uint8_t Read(uint16_t address) override {
    InHarness harness;
    return mpu_.Read(address);
  }
  void Write(uint16_t address, uint8_t value) override {
    InHarness harness;
    checker_.OnWrite(address, base_, value, clock_.NowMs());
    mpu_.Write(address, value);
  }

 private:
  testing::SimulatedMpu& mpu_;
  const Clock& clock_;
  uint16_t base_;
  Checker& checker_;
};

// Virtual time; a user break arrives in the chosen pause.
class FuzzClock : public VirtualClock {
 public:
  FuzzClock(Checker& checker, int break_at) : checker_(checker), break_at_(break_at) {}
  void DelayMs(uint32_t ms) override {
    InHarness harness;
    if (++pauses_ == break_at_) {
      checker_.MarkStopped();
      throw RunStop(kExitUserBreak, "");
    }
    VirtualClock::DelayMs(ms);
  }

 private:
  Checker& checker_;
  int break_at_;
  int pauses_ = 0;
};

// A console that fails at the chosen write, or once the input's budget is spent.
class FuzzConsole : public Console {
 public:
  FuzzConsole(Checker& checker, int fail_at) : checker_(checker), fail_at_(fail_at) {}
  void Out(std::string_view text) override { Write(text); }
  void Err(std::string_view text) override { Write(text); }

 private:
  void Write(std::string_view text) {
    InHarness harness;
    bytes_ += text.size();
    if (text.starts_with("Reading file ")) ++script_runs_;
    if (++writes_ == fail_at_ || bytes_ > kMaxConsoleBytes || script_runs_ > kMaxScriptRuns) {
      checker_.MarkStopped();
      throw RunStop(kConsoleFailureStatus, "");
    }
  }

  Checker& checker_;
  int fail_at_;
  int writes_ = 0;
  size_t bytes_ = 0;
  int script_runs_ = 0;
};

void ConfigureMpu(testing::SimulatedMpu& mpu, const FuzzCase& fuzz_case) {
  switch ((fuzz_case.flags & kResetReplyMask) >> 2) {
    case 1:
      mpu.reset_reply.clear();
      break;
    case 2:
      mpu.reset_reply = {0x90, 0x3C, 0x7F, 0xF8, 0xFE};
      break;
    case 3:
      mpu.reset_reply.assign(80, 0xF8);
      break;
  }
  if (fuzz_case.flags & kBusyAtStart) mpu.busy_until_ms = fuzz_case.trigger * 10u;
}

// A stop's report is empty (user break, failed console) or one of the program's own forms.
void CheckStop(Checker& checker, const RunStop& stop) {
  const std::string& report = stop.report();
  if (stop.status() <= 0 || stop.status() > 255) {
    checker.Fail("exit status " + std::to_string(stop.status()));
  }
  char number[16];
  std::snprintf(number, sizeof number, "%03d", stop.status());
  const bool runtime_error =
      report.starts_with("Runtime error " + std::string(number) + " at ") && report.ends_with(".");
  const bool error_line = report.starts_with("ERROR: ") && stop.status() == kExitInterfaceFailure;
  if (!report.empty() && !runtime_error && !error_line) checker.Fail("report \"" + report + "\"");
}

// A lookup fault must end the run as a run-time error of its own, if it ends it.
void CheckFaultStop(Checker& checker, const FuzzCase& fuzz_case, const RunStop& stop) {
  if (fuzz_case.fault != Fault::kLookups || !faults.lookups_fail) return;
  const bool runtime_error = stop.report().starts_with("Runtime error ");
  if (runtime_error && stop.status() != EMFILE && stop.status() != 202) {
    checker.Fail("lookup failure reported as \"" + stop.report() + "\"");
  }
}

void Run(RunState& run, Checker& checker, const FuzzCase& fuzz_case) {
  faults.allocations_left = fuzz_case.fault == Fault::kMemory ? fuzz_case.trigger + 1 : -1;
  try {
    for (size_t i = 0; i < fuzz_case.items.size(); ++i) {
      if (fuzz_case.fault == Fault::kLookups && i == fuzz_case.trigger) faults.lookups_fail = true;
      ProcessItem(run, fuzz_case.items[i]);
    }
    SendMessage(run, "", "");  // the final flush
  } catch (const RunStop& stop) {
    InHarness harness;
    checker.ending = std::to_string(stop.status()) + " " + stop.report();
    CheckStop(checker, stop);
    CheckFaultStop(checker, fuzz_case, stop);
  } catch (const std::bad_alloc&) {
    InHarness harness;
    if (!faults.allocation_failed) checker.Fail("std::bad_alloc without an injected failure");
    checker.ending = "out of memory";
    checker.MarkStopped();
  } catch (const std::exception& e) {
    InHarness harness;
    checker.Fail(std::string("exception ") + e.what());
  }
  faults = FaultState{};
  if (run.script_depth != 0) checker.Fail("script depth " + std::to_string(run.script_depth));
}

}  // namespace

std::optional<FuzzCase> Decode(std::span<const uint8_t> input) {
  FuzzCase fuzz_case;
  if (!input.empty()) fuzz_case.flags = input[0];
  if (input.size() > 1) fuzz_case.trigger = input[1];
  if (input.size() <= 2) return fuzz_case;
  const std::string_view text(reinterpret_cast<const char*>(input.data()) + 2, input.size() - 2);
  const std::vector<std::string> sections = Split(text, std::string_view("\0", 1));
  for (std::string& item : Split(sections[0], "\n")) {
    if (!StaysInDirectory(item)) return std::nullopt;
    fuzz_case.items.push_back(std::move(item));
  }
  for (size_t i = 1; i < sections.size(); ++i) {
    if (sections[i].starts_with('!')) {
      if (sections[i] == "!lookups") {
        fuzz_case.fault = Fault::kLookups;
      } else if (sections[i] == "!memory") {
        fuzz_case.fault = Fault::kMemory;
      } else {
        return std::nullopt;
      }
      continue;
    }
    std::optional<FileSpec> file = DecodeFile(sections[i]);
    if (!file) return std::nullopt;
    fuzz_case.files.push_back(std::move(*file));
  }
  return fuzz_case;
}

namespace {

struct Outcome {
  CheckResult result;
  Bytes sent;  // the data bytes, in order
};

Outcome RunOnce(const FuzzCase& fuzz_case) {
  InScratchDirectory directory(fuzz_case.files);
  Checker checker;
  const uint16_t base = (fuzz_case.flags & kHighPortBase) ? 0xFFFF : 0x330;
  const int trigger = fuzz_case.trigger;
  FuzzClock clock(checker, (fuzz_case.flags & kBreakInPause) ? trigger : -1);
  testing::SimulatedMpu mpu(base, clock);
  ConfigureMpu(mpu, fuzz_case);
  CheckedPort port(mpu, clock, base, checker);
  FuzzConsole console(checker, (fuzz_case.flags & kFailConsole) ? trigger : -1);
  RunState run(console, SystemFiles());
  run.port_base = base;
  run.quiet_mode = fuzz_case.flags & kQuiet;
  run.verbose_mode = fuzz_case.flags & kVerbose;
  run.port = &port;
  run.clock = &clock;

  run.observer = &checker;
  Run(run, checker, fuzz_case);
  return {{checker.Failures(), checker.messages(), checker.ending}, checker.sent()};
}

}  // namespace

CheckResult RunAndCheck(const FuzzCase& fuzz_case) {
  if (fuzz_case.fault == Fault::kNone) return RunOnce(fuzz_case).result;
  FuzzCase without_fault = fuzz_case;
  without_fault.fault = Fault::kNone;
  const Outcome reference = RunOnce(without_fault);
  Outcome faulty = RunOnce(fuzz_case);
  const Bytes& sent = faulty.sent;
  if (sent.size() > reference.sent.size() ||
      !std::equal(sent.begin(), sent.end(), reference.sent.begin())) {
    faulty.result.failures += "under the fault sent [" + HexText(sent) + "], without it [" +
                              HexText(reference.sent) + "]\n";
  }
  faulty.result.failures = reference.result.failures + faulty.result.failures;
  return faulty.result;
}

}  // namespace kelvane::fuzzing

// ---- The system functions the harness stands in for ---------------------------------------

extern "C" DIR* opendir(const char* name) {
  using Opendir = DIR* (*)(const char*);
  static const Opendir real = reinterpret_cast<Opendir>(dlsym(RTLD_NEXT, "opendir"));
  if (kelvane::fuzzing::faults.lookups_fail && kelvane::fuzzing::faults.harness_depth == 0) {
    errno = EMFILE;
    return nullptr;
  }
  return real(name);
}

namespace {

void* Allocate(std::size_t size) {
  auto& faults = kelvane::fuzzing::faults;
  if (faults.harness_depth == 0 && faults.allocations_left > 0 && --faults.allocations_left == 0) {
    faults.allocation_failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form, so that no allocation made by one form is freed by another's runtime.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return operator new(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
