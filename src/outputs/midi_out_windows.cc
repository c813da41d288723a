// WinMM MIDI output: each complete message of the stream parser as midiOutShortMsg (packed
// low byte first) or, for a system exclusive message and any bytes outside a message, as
// midiOutLongMsg with a prepared header, whose MHDR_DONE is waited for in the one wait, where
// a break ends the wait at once. midiOutReset is never called: it would send All Notes Off and
// Sustain Off on every channel.
#include "outputs/midi_out_windows.h"

#include <cstdio>
#include <string_view>

#include "common/midi_stream.h"
#include "common/stop.h"
#include "common/text.h"
#include "outputs/midi_in_windows.h"
#include "outputs/output_names.h"
#include "system/wait.h"
#include "system/windows/wait_handles.h"
#include "system/windows/windows_text.h"

namespace kelvane {
namespace {

std::vector<std::string> DeviceNames(const MidiOutCalls& calls) {
  std::vector<std::string> names;
  const UINT count = calls.get_num_devs();
  for (UINT id = 0; id < count; ++id) {
    MIDIOUTCAPSW caps{};
    names.push_back(calls.get_dev_caps(id, &caps, sizeof caps) == MMSYSERR_NOERROR
                        ? Narrow(caps.szPname)
                        : std::string());
  }
  return names;
}

std::vector<std::string> InputNames(const MidiOutCalls& calls) {
  std::vector<std::string> names;
  const UINT count = calls.in_get_num_devs();
  for (UINT id = 0; id < count; ++id) {
    MIDIINCAPSW caps{};
    names.push_back(calls.in_get_dev_caps(id, &caps, sizeof caps) == MMSYSERR_NOERROR
                        ? Narrow(caps.szPname)
                        : std::string());
  }
  return names;
}

// The input of the output `id`'s name: where units share a name, the n-th output of that
// name goes with the n-th input of it. -1 for none.
int PairedInput(const std::vector<std::string>& outputs, UINT id,
                const std::vector<std::string>& inputs) {
  const std::string& name = outputs[id];
  if (name.empty()) return -1;
  size_t same_before = 0;
  for (UINT other = 0; other < id; ++other) same_before += outputs[other] == name ? 1 : 0;
  for (size_t input = 0; input < inputs.size(); ++input) {
    if (inputs[input] == name && same_before-- == 0) return static_cast<int>(input);
  }
  return -1;
}

std::string ErrorText(const MidiOutCalls& calls, MMRESULT result) {
  wchar_t text[MAXERRORLENGTH] = {};
  if (calls.get_error_text(result, text, MAXERRORLENGTH) == MMSYSERR_NOERROR && text[0] != 0) {
    return Narrow(text);
  }
  char number[48];
  std::snprintf(number, sizeof number, "MIDI error %u", static_cast<unsigned>(result));
  return number;
}

class MidiOut : public ByteSink, private MidiMessageSink {
 public:
  MidiOut(const MidiOutCalls& calls, std::string name, UINT id) : calls_(calls), name_(name) {
    done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const MMRESULT opened =
        calls_.open(&handle_, id, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
      handle_ = nullptr;
      CloseHandle(done_);
      throw OutputError("open", name_, ErrorText(calls_, opened).c_str());
    }
  }
  ~MidiOut() override { Close(); }

  void Put(uint8_t byte) override { parser_.Put(byte, 0); }

  // The input beside it; a failure to open it ends the run as the output's would.
  void Listen(UINT input_id) { input_ = std::make_unique<MidiIn>(calls_, input_id, name_); }

  std::optional<uint8_t> Receive() override { return input_ ? input_->Receive() : std::nullopt; }
  bool CanReceive() const override { return input_ != nullptr; }

  void Finish() override {
    input_.reset();
    if (handle_ == nullptr) return;
    if (!sending_ && !failed_) parser_.Finish();
    if (const MMRESULT result = Close(); result != MMSYSERR_NOERROR) Fail(result);
  }

 private:
  void ShortMessage(std::string_view bytes, uint64_t) override {
    DWORD packed = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      packed |= static_cast<DWORD>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    }
    if (const MMRESULT result = calls_.short_msg(handle_, packed); result != MMSYSERR_NOERROR) {
      Fail(result);
    }
  }
  void SysEx(std::string_view bytes, SysExPart, uint64_t) override { LongMessage(bytes); }
  void Escape(std::string_view bytes, uint64_t) override { LongMessage(bytes); }

  // Returns once the driver is done with the bytes; a break ends the wait (the header then
  // stays with the driver: see Close). A header the driver refuses is let go at once: it
  // was never the driver's.
  void LongMessage(std::string_view bytes) {
    if (!long_) long_ = std::make_unique<LongBuffer>();
    MIDIHDR& header = long_->header;
    long_->bytes.assign(bytes);
    header = MIDIHDR{};
    header.lpData = long_->bytes.data();
    header.dwBufferLength = header.dwBytesRecorded = static_cast<DWORD>(long_->bytes.size());
    MMRESULT result = calls_.prepare_header(handle_, &header, sizeof header);
    if (result != MMSYSERR_NOERROR) Fail(result);
    prepared_ = true;
    ResetEvent(done_);
    result = calls_.long_msg(handle_, &header, sizeof header);
    if (result != MMSYSERR_NOERROR) {
      Unprepare();
      Fail(result);
    }
    sending_ = true;
    while ((header.dwFlags & MHDR_DONE) == 0) {
      if (WaitForHandle(done_, -1) == WaitResult::kStopped) CheckUserBreak();
    }
    sending_ = false;
    if (result = Unprepare(); result != MMSYSERR_NOERROR) Fail(result);
  }

  MMRESULT Unprepare() {
    if (!prepared_) return MMSYSERR_NOERROR;
    prepared_ = false;
    return calls_.unprepare_header(handle_, &long_->header, sizeof long_->header);
  }

  // Lets the device go. A long message is out only after a break cut its wait: the end of
  // the run does not wait for it, and its header and bytes are left to the driver, which may
  // still be sending them, until the process ends (freed, the driver would write its
  // MHDR_DONE into memory no longer its own); the close then refuses, and is not reported.
  MMRESULT Close() {
    if (handle_ == nullptr) return MMSYSERR_NOERROR;
    const bool held = prepared_ && (long_->header.dwFlags & MHDR_DONE) == 0;
    MMRESULT result = MMSYSERR_NOERROR;
    if (held) {
      static_cast<void>(long_.release());
      prepared_ = false;
    } else {
      result = Unprepare();
    }
    const MMRESULT closed = calls_.close(handle_);
    if (result == MMSYSERR_NOERROR && !held) result = closed;
    handle_ = nullptr;
    if (!held) CloseHandle(done_);  // else the driver may still signal it
    return result;
  }

  [[noreturn]] void Fail(MMRESULT result) {
    failed_ = true;
    const std::string reason = ErrorText(calls_, result);
    throw OutputError("write", name_, reason.c_str());
  }

  const MidiOutCalls& calls_;
  std::string name_;  // "midi:" and the device as given
  HMIDIOUT handle_ = nullptr;
  HANDLE done_ = nullptr;  // signalled by the driver: open, each MHDR_DONE, close
  MidiStreamParser parser_{*this};
  std::unique_ptr<MidiIn> input_;  // none: the output cannot receive
  struct LongBuffer {
    MIDIHDR header{};
    std::string bytes;
  };
  std::unique_ptr<LongBuffer> long_;  // the long message the driver holds
  bool prepared_ = false;
  bool sending_ = false;  // a long message was out when the run stopped
  bool failed_ = false;   // a call failed: nothing more goes out, also not from Finish
};

// WinMM lists two identical units under one name: the list numbers the second.
std::vector<NamedOutput> NumberedDevices(const std::vector<std::string>& names) {
  std::vector<NamedOutput> outputs;
  for (size_t id = 0; id < names.size(); ++id) {
    outputs.push_back({names[id], std::string(kMidiOutPrefix) + std::to_string(id)});
  }
  NumberRepeatedNames(outputs);
  return outputs;
}

}  // namespace

const MidiOutCalls kWinmmCalls = {
    .get_num_devs = midiOutGetNumDevs,
    .get_dev_caps = midiOutGetDevCapsW,
    .get_error_text = midiOutGetErrorTextW,
    .open = midiOutOpen,
    .short_msg = midiOutShortMsg,
    .prepare_header = midiOutPrepareHeader,
    .long_msg = midiOutLongMsg,
    .unprepare_header = midiOutUnprepareHeader,
    .close = midiOutClose,
    .in_get_num_devs = midiInGetNumDevs,
    .in_get_dev_caps = midiInGetDevCapsW,
    .in_open = midiInOpen,
    .in_prepare_header = midiInPrepareHeader,
    .in_add_buffer = midiInAddBuffer,
    .in_start = midiInStart,
    .in_reset = midiInReset,
    .in_unprepare_header = midiInUnprepareHeader,
    .in_close = midiInClose,
};

int FindMidiOutDevice(const std::string& device, const std::vector<std::string>& names) {
  return FindNamedOutput(kMidiOutPrefix, device, NumberedDevices(names), "the midi: number");
}

// The input is looked up as the output is, by the same rule, among the inputs' names. One
// that --input names must open; the output's own may be missing or held by another program,
// and the output then serves alone.
std::unique_ptr<ByteSink> OpenMidiOutWith(const MidiOutCalls& calls, const std::string& device,
                                          const std::string& input) {
  const std::string name = std::string(kMidiOutPrefix) + device;
  const std::vector<std::string> outputs = DeviceNames(calls);
  const int id = FindMidiOutDevice(device, outputs);
  if (id < 0) throw OutputError("open", name, "no such MIDI output (see --list)");
  const std::vector<std::string> inputs = InputNames(calls);
  const int input_id = input.empty() ? PairedInput(outputs, static_cast<UINT>(id), inputs)
                                     : FindMidiOutDevice(input, inputs);
  if (!input.empty() && input_id < 0) {
    throw OutputFailure("ERROR: cannot open input \"" + std::string(kMidiOutPrefix) +
                        Printable(input) + "\": no such MIDI input");
  }
  auto out = std::make_unique<MidiOut>(calls, name, static_cast<UINT>(id));
  if (input_id >= 0) {
    try {
      out->Listen(static_cast<UINT>(input_id));
    } catch (const RunStop&) {
      if (!input.empty()) throw;
    }
  }
  return out;
}

std::vector<ListedOutput> ListMidiOutsWith(const MidiOutCalls& calls) {
  std::vector<ListedOutput> outputs;
  for (NamedOutput& device : NumberedDevices(DeviceNames(calls))) {
    outputs.push_back({std::move(device.address), std::move(device.name)});
  }
  if (outputs.empty()) outputs.push_back({"", "No MIDI output devices."});
  // An input that no output goes with is reached only by --input: the list says how.
  const std::vector<std::string> names = DeviceNames(calls);
  const std::vector<std::string> inputs = InputNames(calls);
  std::vector<bool> paired(inputs.size(), false);
  for (UINT id = 0; id < names.size(); ++id) {
    if (const int input = PairedInput(names, id, inputs); input >= 0) paired[input] = true;
  }
  for (size_t input = 0; input < inputs.size(); ++input) {
    if (paired[input]) continue;
    outputs.push_back({"", "--input=" + std::string(kMidiOutPrefix) + std::to_string(input) + "  " +
                               inputs[input] + " (an input without an output of its name)"});
  }
  return outputs;
}

bool MidiOutBuiltIn() { return true; }

std::unique_ptr<ByteSink> OpenMidiOut(const std::string& device, const std::string& input) {
  return OpenMidiOutWith(kWinmmCalls, device, input);
}

std::vector<ListedOutput> ListMidiOuts() { return ListMidiOutsWith(kWinmmCalls); }

}  // namespace kelvane
