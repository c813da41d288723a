// ALSA outputs through libasound: raw MIDI devices, sequencer ports and their list.
#include "outputs/alsa.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/midi_stream.h"
#include "common/stop.h"
#include "outputs/output_names.h"
#include "system/wait.h"

namespace kelvane {

// alsa_pool_linux.cc
bool SequencerInputRoom(int sequencer_fd, int client, int& cells, int& free_cells);

namespace {

// The encoder turns only short messages into events: at most three bytes.
constexpr size_t kEncoderBytes = 3;
// A SysEx goes to a sequencer port in events of at most this many bytes, each as soon as its
// bytes are sent, as the field's tools send it: one longer event overruns the raw MIDI buffer
// (4 KiB) of a kernel port behind it, which keeps what fits and drops the rest.
constexpr size_t kSysExPartBytes = 256;
// How often the connection to the target is looked at while bytes are sent (ns).
constexpr int64_t kTargetLookNs = 20'000'000;
constexpr const char* kClientName = "Kelvane";
// How long a sequencer output waits before it tries a refused event again (nanoseconds).
constexpr int64_t kRetryNs = 1'000'000;

// The library reports some failures on standard error by itself; every failure the program
// meets is reported once, in its own words.
extern "C" void IgnoreLibraryError(const char*, int, const char*, int, const char*, ...) {}

void QuietLibrary() { snd_lib_error_set_handler(IgnoreLibraryError); }

RunStop AlsaError(const char* what, const std::string& name, int alsa_error) {
  return OutputError(what, name, snd_strerror(alsa_error));
}

// Whether a call that returned `result` was cut short by a signal and may be repeated; a
// user break ends the run here.
bool Interrupted(long result) {
  if (result != -EINTR && result != -EAGAIN) return false;
  CheckUserBreak();
  return true;
}

// Waits in the one wait until one of `descriptors` (the library's own, with the events it
// asks for) is ready; a break ends the run. The call that waited then tells what changed.
void WaitForDescriptors(std::span<pollfd> descriptors) {
  std::array<Watched, kMostWatched> watched{};
  const size_t count = std::min(descriptors.size(), watched.size());
  for (size_t i = 0; i < count; ++i) watched[i] = {descriptors[i].fd, descriptors[i].events};
  if (WaitFor(std::span(watched.data(), count), -1) == WaitResult::kStopped) CheckUserBreak();
  for (size_t i = 0; i < count; ++i) descriptors[i].revents = watched[i].found;
}

template <typename T, auto Release>
struct Releaser {
  void operator()(T* handle) const { Release(handle); }
};
template <typename T, auto Release>
using Handle = std::unique_ptr<T, Releaser<T, Release>>;

using RawMidiHandle = Handle<snd_rawmidi_t, snd_rawmidi_close>;
using SequencerHandle = Handle<snd_seq_t, snd_seq_close>;
using EncoderHandle = Handle<snd_midi_event_t, snd_midi_event_free>;
using ControlHandle = Handle<snd_ctl_t, snd_ctl_close>;
using RawMidiInfo = Handle<snd_rawmidi_info_t, snd_rawmidi_info_free>;
using RawMidiParams = Handle<snd_rawmidi_params_t, snd_rawmidi_params_free>;
using ClientInfo = Handle<snd_seq_client_info_t, snd_seq_client_info_free>;
using PortInfo = Handle<snd_seq_port_info_t, snd_seq_port_info_free>;

class AlsaRawMidiOutput : public ByteSink {
 public:
  // Opened non-blocking: a device that another program holds answers at once (EBUSY) instead
  // of keeping the open waiting, and every wait for the device is made in the one wait,
  // where a break ends it. The device's input is opened too where it has one that is free;
  // the output alone serves as well.
  // `shown` is the name the errors give: the user's own ("midi:UM-ONE").
  AlsaRawMidiOutput(const std::string& name, const std::string& shown) : name_(shown) {
    snd_rawmidi_t* input = nullptr;
    snd_rawmidi_t* output = nullptr;
    if (snd_rawmidi_open(&input, &output, name.c_str(), SND_RAWMIDI_NONBLOCK) < 0) {
      input = nullptr;
      if (int error = snd_rawmidi_open(nullptr, &output, name.c_str(), SND_RAWMIDI_NONBLOCK);
          error < 0) {
        throw AlsaError("open", name_, error);
      }
    }
    output_.reset(output);
    input_.reset(input);
    ReadyWithAtMostOneByteWaiting();
  }

  // What the device received, read without waiting.
  std::optional<uint8_t> Receive() override {
    if (!input_) return std::nullopt;
    uint8_t byte = 0;
    const ssize_t got = snd_rawmidi_read(input_.get(), &byte, 1);
    if (got == 1) return byte;
    if (got == 0 || got == -EAGAIN || got == -EINTR) return std::nullopt;
    input_.reset();
    throw AlsaError("read", name_, static_cast<int>(got));
  }
  bool CanReceive() const override { return input_ != nullptr; }

  // Returns once at most this byte waits in the driver's buffer, so that the pause after it
  // is the device's too; a device that stalls is waited for in the one wait.
  void Put(uint8_t byte) override {
    for (;;) {
      const ssize_t written = snd_rawmidi_write(output_.get(), &byte, 1);
      if (written == 1) return WaitUntilReady();
      if (written == -EAGAIN) {
        WaitUntilReady();
        continue;
      }
      if (Interrupted(written)) continue;
      output_.reset();
      throw AlsaError("write", name_, written < 0 ? static_cast<int>(written) : -EIO);
    }
  }

  void Finish() override {
    input_.reset();
    if (!output_) return;
    // The close would wait for the buffer to drain, outside the one wait: after a break on
    // a stalled device, what is left there is dropped (after a run that ended well it holds
    // at most the last byte, which is on its way).
    if (StopArrived()) snd_rawmidi_drop(output_.get());
    if (int error = snd_rawmidi_close(output_.release()); error < 0) {
      throw AlsaError("write", name_, error);
    }
  }

 private:
  // The output reports itself ready (POLLOUT) only while at most one byte waits in its
  // buffer (the library takes no less), so that a write returns once the byte before it
  // has left, much as one opened SND_RAWMIDI_SYNC would, and a break stops the device
  // within a byte. Where the driver refuses, ready means room for a byte.
  void ReadyWithAtMostOneByteWaiting() {
    snd_rawmidi_params_t* params_data = nullptr;
    if (snd_rawmidi_params_malloc(&params_data) < 0) return;
    const RawMidiParams params(params_data);
    if (snd_rawmidi_params_current(output_.get(), params_data) < 0) return;
    const size_t buffer_bytes = snd_rawmidi_params_get_buffer_size(params_data);
    if (buffer_bytes < 2 ||
        snd_rawmidi_params_set_avail_min(output_.get(), params_data, buffer_bytes - 1) < 0) {
      return;
    }
    snd_rawmidi_params(output_.get(), params_data);
  }

  void WaitUntilReady() {
    std::array<pollfd, kMostWatched> descriptors{};
    const int count =
        snd_rawmidi_poll_descriptors(output_.get(), descriptors.data(), descriptors.size());
    if (count > 0) WaitForDescriptors(std::span(descriptors.data(), static_cast<size_t>(count)));
  }

  std::string name_;
  RawMidiHandle input_;  // declared first: closed after the output
  RawMidiHandle output_;
};

// The messages the stream parser finds, as events to a sequencer port: each short message
// as the event it encodes to, and the rest (system exclusive, bytes that make no message)
// as it is, in a SysEx-type event, which the kernel's raw MIDI ports pass on unchanged.
class AlsaSequencerOutput : public ByteSink, private MidiMessageSink {
 public:
  AlsaSequencerOutput(const std::string& address, const std::string& shown);

  // Events go out at once; the parser's times are not used.
  void Put(uint8_t byte) override;
  void Finish() override;
  // What the target port sends, from Kelvane's own input port, as bytes.
  std::optional<uint8_t> Receive() override;
  bool CanReceive() const override { return input_port_ >= 0; }

 private:
  void ShortMessage(std::string_view bytes, uint64_t time_ms) override;
  void SysEx(std::string_view bytes, SysExPart part, uint64_t time_ms) override;
  void Escape(std::string_view bytes, uint64_t time_ms) override;
  void SendAsIs(std::string_view bytes);
  void Send(snd_seq_event_t& event);
  void WaitForRoom();
  void WaitForTargetQueue(const snd_seq_event_t& event);
  std::string WaitNote() const override;
  void ListenTo(const snd_seq_addr_t& target, unsigned target_capabilities);
  void TakeInput();

  std::string name_;
  SequencerHandle sequencer_;
  EncoderHandle encoder_;
  EncoderHandle decoder_;
  int port_ = -1;
  int input_port_ = -1;           // subscribed from the target; -1: the target sends nothing
  std::deque<uint8_t> received_;  // decoded from input events, not read yet
  bool TargetIsGone();

  snd_seq_addr_t target_{};
  int64_t target_seen_ns_ = 0;  // when the connection was last seen standing
  bool failed_ = false;         // a write failed: nothing more goes out, also not from Finish
  int sequencer_fd_ = -1;       // the library's descriptor, for the kernel's own calls
  int target_waits_ = 0;        // how often a full queue at the target held an event back
  int64_t target_waited_ns_ = 0;
  MidiStreamParser parser_{*this, kSysExPartBytes};
};

// Calls that set the output up fail alike: the library's error, or 0 and on.
void Check(int result, const std::string& name) {
  if (result < 0) throw AlsaError("open", name, result);
}

// `address` with a client name put as its number: an exact name wins over a beginning, and a
// beginning that several clients share ends the run, where the library would take the first.
// A client part that is a number, or that no client's name begins with, is left as it is.
std::string WithClientNumber(snd_seq_t* sequencer, const std::string& address) {
  // As the library reads it: the client up to the first ':' or '.', then the port.
  const size_t end = address.find_first_of(":.");
  const std::string client = address.substr(0, end);
  if (client.empty() || client.find_first_not_of("0123456789") == std::string::npos) {
    return address;
  }
  snd_seq_client_info_t* info_data = nullptr;
  if (snd_seq_client_info_malloc(&info_data) < 0) return address;
  const ClientInfo info(info_data);
  std::vector<NamedOutput> clients;
  std::vector<size_t> beginning;
  snd_seq_client_info_set_client(info_data, -1);
  while (snd_seq_query_next_client(sequencer, info_data) >= 0) {
    const int number = snd_seq_client_info_get_client(info_data);
    if (number == snd_seq_client_id(sequencer)) continue;
    const std::string name = snd_seq_client_info_get_name(info_data);
    const std::string rest = end == std::string::npos ? "" : address.substr(end);
    if (name == client) return std::to_string(number) + rest;
    if (name.starts_with(client)) beginning.push_back(clients.size());
    clients.push_back({name, "seq:" + std::to_string(number)});
  }
  if (beginning.size() > 1) {
    ThrowAmbiguousName("seq:", address, clients, beginning, "the seq: number");
  }
  if (beginning.empty()) return address;
  const std::string& number = clients[beginning.front()].address;
  return number.substr(4) + (end == std::string::npos ? "" : address.substr(end));
}

// The port `address` names; its own lookup gives a clearer reason for one that is not there
// than the connection would.
snd_seq_addr_t FindPort(snd_seq_t* sequencer, const std::string& address, const std::string& name,
                        unsigned& capabilities) {
  snd_seq_addr_t target;
  const std::string numbered = WithClientNumber(sequencer, address);
  Check(snd_seq_parse_address(sequencer, &target, numbered.c_str()), name);
  snd_seq_port_info_t* info_data = nullptr;
  Check(snd_seq_port_info_malloc(&info_data), name);
  const PortInfo info(info_data);
  Check(snd_seq_get_any_port_info(sequencer, target.client, target.port, info_data), name);
  capabilities = snd_seq_port_info_get_capability(info_data);
  return target;
}

AlsaSequencerOutput::AlsaSequencerOutput(const std::string& address, const std::string& shown)
    : name_(shown) {
  snd_seq_t* sequencer = nullptr;
  // Non-blocking: a client that takes no more is waited for in the one wait. Where there is
  // no sequencer at all, the reason gets the hint the list gives.
  const int opened = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  if (opened < 0) {
    throw OutputError("open", name_,
                      (std::string(snd_strerror(opened)) + " (is snd-seq loaded?)").c_str());
  }
  sequencer_.reset(sequencer);
  Check(snd_seq_set_client_name(sequencer, kClientName), name_);
  std::array<pollfd, kMostWatched> descriptors{};
  if (snd_seq_poll_descriptors(sequencer, descriptors.data(), descriptors.size(), POLLOUT) > 0) {
    sequencer_fd_ = descriptors[0].fd;
  }
  port_ = snd_seq_create_simple_port(
      sequencer, kClientName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  Check(port_, name_);
  unsigned capabilities = 0;
  const snd_seq_addr_t target = FindPort(sequencer, address, name_, capabilities);
  target_ = target;
  Check(snd_seq_connect_to(sequencer, port_, target.client, target.port), name_);
  snd_midi_event_t* encoder = nullptr;
  Check(snd_midi_event_new(kEncoderBytes, &encoder), name_);
  encoder_.reset(encoder);
  ListenTo(target, capabilities);
}

// A target that sends (a port that can be read) gets a subscription to Kelvane's input port;
// one that cannot leaves the output without input.
void AlsaSequencerOutput::ListenTo(const snd_seq_addr_t& target, unsigned target_capabilities) {
  constexpr unsigned kSends = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  if ((target_capabilities & kSends) != kSends) return;
  snd_seq_t* sequencer = sequencer_.get();
  const int port = snd_seq_create_simple_port(
      sequencer, "Kelvane input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  snd_midi_event_t* decoder = nullptr;
  if (port < 0 || snd_seq_connect_from(sequencer, port, target.client, target.port) < 0 ||
      snd_midi_event_new(kEncoderBytes, &decoder) < 0) {
    return;
  }
  decoder_.reset(decoder);
  // Every message with its status byte, as the synthesizer sent it.
  snd_midi_event_no_status(decoder, 1);
  input_port_ = port;
}

std::optional<uint8_t> AlsaSequencerOutput::Receive() {
  if (input_port_ < 0) return std::nullopt;
  if (received_.empty()) TakeInput();
  if (received_.empty()) return std::nullopt;
  const uint8_t byte = received_.front();
  received_.pop_front();
  return byte;
}

// The events waiting for the input port, read without waiting, as bytes.
void AlsaSequencerOutput::TakeInput() {
  snd_seq_t* sequencer = sequencer_.get();
  if (snd_seq_event_input_pending(sequencer, 0) == 0) {
    std::array<pollfd, 4> descriptors{};
    const int count =
        snd_seq_poll_descriptors(sequencer, descriptors.data(), descriptors.size(), POLLIN);
    if (count <= 0 || ::poll(descriptors.data(), static_cast<nfds_t>(count), 0) <= 0) return;
  }
  do {
    snd_seq_event_t* event = nullptr;
    // -ENOSPC: the kernel's queue overflowed and dropped events; what follows still counts.
    if (snd_seq_event_input(sequencer, &event) < 0 || event == nullptr) continue;
    // Only the target's own events: any other local client may send to the input port,
    // and what it sends is no answer and no byte the synthesizer sent.
    if (event->dest.port != input_port_ || event->source.client != target_.client ||
        event->source.port != target_.port) {
      continue;
    }
    std::array<unsigned char, 256> bytes;
    const size_t length = event->type == SND_SEQ_EVENT_SYSEX ? event->data.ext.len : 0;
    if (length > 0) {
      // A SysEx event carries its bytes as they came.
      const auto* data = static_cast<const uint8_t*>(event->data.ext.ptr);
      received_.insert(received_.end(), data, data + length);
      continue;
    }
    snd_midi_event_reset_decode(decoder_.get());
    const long decoded = snd_midi_event_decode(decoder_.get(), bytes.data(), bytes.size(), event);
    if (decoded > 0) received_.insert(received_.end(), bytes.begin(), bytes.begin() + decoded);
  } while (snd_seq_event_input_pending(sequencer, 0) > 0);
}

void AlsaSequencerOutput::ShortMessage(std::string_view bytes, uint64_t) {
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  snd_midi_event_reset_encode(encoder_.get());
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (snd_midi_event_encode(encoder_.get(), data, static_cast<long>(bytes.size()), &event) !=
          static_cast<long>(bytes.size()) ||
      event.type == SND_SEQ_EVENT_NONE) {
    return SendAsIs(bytes);
  }
  Send(event);
}

void AlsaSequencerOutput::SysEx(std::string_view bytes, SysExPart, uint64_t) { SendAsIs(bytes); }

void AlsaSequencerOutput::Escape(std::string_view bytes, uint64_t) { SendAsIs(bytes); }

void AlsaSequencerOutput::SendAsIs(std::string_view bytes) {
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_sysex(&event, bytes.size(), const_cast<char*>(bytes.data()));
  Send(event);
}

void AlsaSequencerOutput::Send(snd_seq_event_t& event) {
  snd_seq_ev_set_source(&event, port_);
  snd_seq_ev_set_subs(&event);
  snd_seq_ev_set_direct(&event);
  snd_seq_t* sequencer = sequencer_.get();
  // A long SysEx needs room for the whole event in the library's output buffer.
  const size_t length = static_cast<size_t>(snd_seq_event_length(&event));
  if (length >= snd_seq_get_output_buffer_size(sequencer)) {
    snd_seq_set_output_buffer_size(sequencer, length + 1);
  }
  WaitForTargetQueue(event);
  for (int result; (result = snd_seq_event_output(sequencer, &event)) < 0;) {
    if (result == -EAGAIN) {
      WaitForRoom();
    } else if (!Interrupted(result)) {
      throw AlsaError("write", name_, result);
    }
  }
  // Positive: bytes still in the library's buffer. ENOENT: the target's port is being
  // taken down (its client ended) while the event is delivered.
  for (int result; (result = snd_seq_drain_output(sequencer)) != 0;) {
    if (result > 0 || result == -EAGAIN) {
      WaitForRoom();
    } else if (result == -ENOENT) {
      throw OutputError("write", name_, "the port went away");
    } else if (!Interrupted(result)) {
      throw AlsaError("write", name_, result);
    }
  }
}

// The client's own pool has room again at POLLOUT. A target whose queue is full refuses
// with EAGAIN while that pool has room: the next try then comes a millisecond later, so
// that retrying does not keep the target from reading (at real-time priority least of all).
void AlsaSequencerOutput::WaitForRoom() {
  std::array<pollfd, kMostWatched> descriptors{};
  const int count =
      snd_seq_poll_descriptors(sequencer_.get(), descriptors.data(), descriptors.size(), POLLOUT);
  if (count > 0) WaitForDescriptors(std::span(descriptors.data(), static_cast<size_t>(count)));
  if (WaitFor(-1, 0, MonotonicNs() + kRetryNs) == WaitResult::kStopped) CheckUserBreak();
}

// The kernel puts a direct event into a user client's input queue without waiting: where the
// queue lacks the cells the event takes, the write is refused with EAGAIN and the queue is
// marked overflowed, and the reader's next read then throws away everything the queue holds
// (ENOSPC). A refusal that is tried again is too late, so an event goes out only once the
// target's queue has room for it, looked at each kRetryNs in the one wait, for as long as
// the reader takes; a break ends the wait. A kernel client (a raw MIDI port) has no such
// queue and takes each event at once.
void AlsaSequencerOutput::WaitForTargetQueue(const snd_seq_event_t& event) {
  // One cell for the event, and one for each cell's worth of its data.
  const size_t data = snd_seq_ev_is_variable(&event) ? event.data.ext.len : 0;
  const int wanted = static_cast<int>(1 + (data + sizeof event - 1) / sizeof event);
  int64_t started_ns = 0;
  for (int cells = 0, free_cells = 0;
       SequencerInputRoom(sequencer_fd_, target_.client, cells, free_cells) &&
       free_cells < wanted && wanted <= cells;) {
    if (started_ns == 0) {
      started_ns = MonotonicNs();
      ++target_waits_;
    }
    if (WaitFor(-1, 0, MonotonicNs() + kRetryNs) == WaitResult::kStopped) CheckUserBreak();
  }
  if (started_ns != 0) target_waited_ns_ += MonotonicNs() - started_ns;
}

// For verbose mode: how long a slow reader held the run up.
std::string AlsaSequencerOutput::WaitNote() const {
  if (target_waits_ == 0) return "";
  char note[160];
  std::snprintf(note, sizeof note,
                "%s made Kelvane wait %d times, %.2f s in all, for room in its queue.",
                name_.c_str(), target_waits_, static_cast<double>(target_waited_ns_) / 1e9);
  return note;
}

// A target that went away (its client ended, or the connection was undone) ends the run:
// what is sent would go nowhere.
void AlsaSequencerOutput::Put(uint8_t byte) {
  try {
    if (TargetIsGone()) throw OutputError("write", name_, "the port went away");
    parser_.Put(byte, 0);
  } catch (...) {
    failed_ = true;
    throw;
  }
}

// The kernel undoes the connection when the target's port or client goes away. Looked at
// once in kTargetLookNs at most, so that a run at a byte pause of 0 costs no more.
bool AlsaSequencerOutput::TargetIsGone() {
  const int64_t now_ns = MonotonicNs();
  if (now_ns - target_seen_ns_ < kTargetLookNs) return false;
  snd_seq_port_subscribe_t* connection = nullptr;
  snd_seq_port_subscribe_alloca(&connection);
  const snd_seq_addr_t own{static_cast<unsigned char>(snd_seq_client_id(sequencer_.get())),
                           static_cast<unsigned char>(port_)};
  snd_seq_port_subscribe_set_sender(connection, &own);
  snd_seq_port_subscribe_set_dest(connection, &target_);
  if (snd_seq_get_port_subscription(sequencer_.get(), connection) < 0) return true;
  target_seen_ns_ = now_ns;
  return false;
}

void AlsaSequencerOutput::Finish() {
  if (!sequencer_) return;
  if (failed_) return sequencer_.reset();  // the failure is reported once, by the stop
  parser_.Finish();
  sequencer_.reset();
}

// One output as the list shows it: a raw MIDI device (with the sequencer port of the same
// device, where the kernel makes one), or a sequencer port that has no raw device.
struct AlsaOutput {
  std::string name;  // before repeats are numbered
  std::string raw;   // "hw:1,0,0"; empty for a sequencer port alone
  std::string seq;   // "20:0"; empty where there is none
  int card = -1;
};

// What the list says instead of outputs it cannot show.
struct AlsaOutputs {
  std::vector<AlsaOutput> outputs;
  std::vector<std::string> notes;
};

void AddRawMidiDevices(AlsaOutputs& found) {
  snd_rawmidi_info_t* info_data = nullptr;
  if (snd_rawmidi_info_malloc(&info_data) < 0) return;
  const RawMidiInfo info(info_data);
  const size_t before = found.outputs.size();
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) {
    snd_ctl_t* control_data = nullptr;
    if (snd_ctl_open(&control_data, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    const ControlHandle control(control_data);
    for (int device = -1; snd_ctl_rawmidi_next_device(control_data, &device) == 0 && device >= 0;) {
      snd_rawmidi_info_set_device(info_data, device);
      snd_rawmidi_info_set_stream(info_data, SND_RAWMIDI_STREAM_OUTPUT);
      snd_rawmidi_info_set_subdevice(info_data, 0);
      if (snd_ctl_rawmidi_info(control_data, info_data) < 0) continue;  // no output side
      const std::string device_name = "hw:" + std::to_string(card) + "," + std::to_string(device);
      const unsigned subdevices = snd_rawmidi_info_get_subdevices_count(info_data);
      // Subdevices without names of their own are one output: ALSA opens a free one.
      if (*snd_rawmidi_info_get_subdevice_name(info_data) == '\0') {
        found.outputs.push_back({snd_rawmidi_info_get_name(info_data), device_name, "", card});
        continue;
      }
      for (unsigned sub = 0; sub < subdevices; ++sub) {
        snd_rawmidi_info_set_subdevice(info_data, sub);
        if (snd_ctl_rawmidi_info(control_data, info_data) < 0) continue;
        found.outputs.push_back({snd_rawmidi_info_get_subdevice_name(info_data),
                                 device_name + "," + std::to_string(sub), "", card});
      }
    }
  }
  if (found.outputs.size() == before) found.notes.push_back("No raw MIDI devices.");
}

std::string WithoutTrailingSpaces(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A port of a card's own client that has a raw device's name is that device's port: the raw
// device goes first, and the port is said beside it.
bool PairWithRawDevice(AlsaOutputs& found, int card, const std::string& port_name,
                       const std::string& address) {
  if (card < 0) return false;
  for (AlsaOutput& output : found.outputs) {
    if (output.card == card && output.seq.empty() && !output.raw.empty() &&
        SameOutputName(output.name, port_name)) {
      output.seq = address;
      return true;
    }
  }
  return false;
}

// Ports that take events from a subscriber, other than the system's and this client's own.
// A port alone is named by its client where the client has one such port, else as
// "CLIENT / PORT".
void AddSequencerPorts(AlsaOutputs& found) {
  snd_seq_t* sequencer_data = nullptr;
  snd_seq_client_info_t* client_data = nullptr;
  snd_seq_port_info_t* port_data = nullptr;
  if (snd_seq_open(&sequencer_data, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
    found.notes.push_back("No sequencer (is snd-seq loaded?).");
    return;
  }
  const SequencerHandle sequencer(sequencer_data);
  if (snd_seq_client_info_malloc(&client_data) < 0) return;
  const ClientInfo client(client_data);
  if (snd_seq_port_info_malloc(&port_data) < 0) return;
  const PortInfo port(port_data);
  snd_seq_set_client_name(sequencer_data, kClientName);
  const int own = snd_seq_client_id(sequencer_data);
  constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  size_t ports = 0;
  snd_seq_client_info_set_client(client_data, -1);
  while (snd_seq_query_next_client(sequencer_data, client_data) >= 0) {
    const int number = snd_seq_client_info_get_client(client_data);
    if (number == SND_SEQ_CLIENT_SYSTEM || number == own) continue;
    const std::string client_name =
        WithoutTrailingSpaces(snd_seq_client_info_get_name(client_data));
    const int card = snd_seq_client_info_get_card(client_data);
    std::vector<AlsaOutput> alone;
    snd_seq_port_info_set_client(port_data, number);
    snd_seq_port_info_set_port(port_data, -1);
    while (snd_seq_query_next_port(sequencer_data, port_data) >= 0) {
      const unsigned capabilities = snd_seq_port_info_get_capability(port_data);
      if ((capabilities & kWritable) != kWritable) continue;
      if (capabilities & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      ++ports;
      const std::string port_name = WithoutTrailingSpaces(snd_seq_port_info_get_name(port_data));
      const std::string address =
          std::to_string(number) + ":" + std::to_string(snd_seq_port_info_get_port(port_data));
      if (PairWithRawDevice(found, card, port_name, address)) continue;
      alone.push_back({client_name + " / " + port_name, "", address, card});
    }
    if (alone.size() == 1) alone.front().name = client_name;
    for (AlsaOutput& output : alone) found.outputs.push_back(std::move(output));
  }
  if (ports == 0) found.notes.push_back("No sequencer ports.");
}

// Raw MIDI devices first in list order, then the sequencer ports that have no raw device;
// repeated names numbered. midi:N is the Nth.
AlsaOutputs ListedAlsaOutputs() {
  AlsaOutputs found;
  AddRawMidiDevices(found);
  AddSequencerPorts(found);
  return found;
}

std::vector<NamedOutput> NumberedNames(const std::vector<AlsaOutput>& outputs) {
  std::vector<NamedOutput> named;
  for (const AlsaOutput& output : outputs) {
    named.push_back({output.name, output.raw.empty() ? "seq:" + output.seq : output.raw});
  }
  NumberRepeatedNames(named);
  return named;
}

}  // namespace

bool AlsaOutputsBuiltIn() { return true; }

std::unique_ptr<ByteSink> OpenAlsaRawMidi(const std::string& name) {
  QuietLibrary();
  return std::make_unique<AlsaRawMidiOutput>(name, name);
}

std::unique_ptr<ByteSink> OpenAlsaSequencer(const std::string& address) {
  QuietLibrary();
  return std::make_unique<AlsaSequencerOutput>(address, "seq:" + address);
}

// Where a device is both, its raw side: what hw: opens.
std::unique_ptr<ByteSink> OpenAlsaByName(const std::string& device) {
  QuietLibrary();
  const std::string shown = "midi:" + device;
  const std::vector<AlsaOutput> outputs = ListedAlsaOutputs().outputs;
  const bool ports_alone = std::any_of(outputs.begin(), outputs.end(),
                                       [](const AlsaOutput& output) { return output.raw.empty(); });
  const int index = FindNamedOutput("midi:", device, NumberedNames(outputs),
                                    ports_alone ? "the hw: or seq: name" : "the hw: name");
  if (index < 0) throw OutputError("open", shown, "no such MIDI output (see --list)");
  const AlsaOutput& output = outputs[static_cast<size_t>(index)];
  if (!output.raw.empty()) return std::make_unique<AlsaRawMidiOutput>(output.raw, shown);
  return std::make_unique<AlsaSequencerOutput>(output.seq, shown);
}

std::vector<ListedOutput> ListAlsaOutputs() {
  QuietLibrary();
  const AlsaOutputs found = ListedAlsaOutputs();
  const std::vector<NamedOutput> named = NumberedNames(found.outputs);
  std::vector<ListedOutput> listed;
  for (size_t i = 0; i < found.outputs.size(); ++i) {
    const AlsaOutput& output = found.outputs[i];
    std::string addresses = output.raw;
    if (!output.seq.empty()) addresses += (addresses.empty() ? "seq:" : ", seq:") + output.seq;
    listed.push_back({"midi:" + std::to_string(i), named[i].name + "  (" + addresses + ")"});
  }
  for (const std::string& note : found.notes) listed.push_back({"", note});
  return listed;
}

}  // namespace kelvane
