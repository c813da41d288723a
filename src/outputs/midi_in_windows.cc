// The WinMM MIDI input: the callback queues what comes, the run takes it byte by byte.
#include "outputs/midi_in_windows.h"

#include "common/byte_sink.h"
#include "system/windows/wait_handles.h"
#include "system/windows/windows_text.h"

namespace kelvane {
namespace {

// The length of a short message by its status byte, as WinMM packs it (low byte first).
size_t ShortLength(uint8_t status) {
  // The mask keeps the top three bits, so C0 to DF (program change and channel pressure) all match
  // 0xC0: 0xD3 & 0xE0 is 0xC0. Other statuses, such as 0x90 or 0xF2, fall through to three bytes.
  if (status >= 0xF8 || status == 0xF6) return 1;
  if (status == 0xF1 || status == 0xF3 || (status & 0xE0) == 0xC0) return 2;
  return 3;
}

// MMSYSERR_ texts are the same for input and output.
std::string InputErrorText(const MidiOutCalls& calls, MMRESULT result) {
  wchar_t text[MAXERRORLENGTH] = {};
  if (calls.get_error_text(result, text, MAXERRORLENGTH) == MMSYSERR_NOERROR && text[0] != 0) {
    return "input: " + Narrow(text);
  }
  return "input: MIDI error " + std::to_string(result);
}

}  // namespace

// The destructor does not run when a constructor throws, so each failure below releases what was
// acquired up to that point.
MidiIn::MidiIn(const MidiOutCalls& calls, UINT id, const std::string& name)
    : calls_(calls), name_(name), waiting_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (waiting_ == nullptr) throw OutputError("open", name, "input: no event for it");
  // The driver keeps `this` for its callback, so the object must stay at one address until Close.
  MMRESULT result = calls_.in_open(&handle_, id, reinterpret_cast<DWORD_PTR>(&Callback),
                                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (result != MMSYSERR_NOERROR) {
    handle_ = nullptr;
    // Close does nothing without a handle, so the event is closed by hand here.
    CloseHandle(waiting_);
    throw OutputError("open", name, InputErrorText(calls_, result).c_str());
  }
  // The buffers are handed over before the input starts, so that a long message has somewhere to
  // go from the first moment.
  for (Buffer& buffer : buffers_) {
    buffer.header.lpData = buffer.bytes.data();
    buffer.header.dwBufferLength = static_cast<DWORD>(buffer.bytes.size());
    result = calls_.in_prepare_header(handle_, &buffer.header, sizeof buffer.header);
    if (result == MMSYSERR_NOERROR) {
      result = calls_.in_add_buffer(handle_, &buffer.header, sizeof buffer.header);
    }
    if (result != MMSYSERR_NOERROR) break;
  }
  if (result == MMSYSERR_NOERROR) result = calls_.in_start(handle_);
  if (result != MMSYSERR_NOERROR) {
    Close();
    throw OutputError("open", name, InputErrorText(calls_, result).c_str());
  }
  // Watched only once nothing can fail any more.
  WatchInput(waiting_);
}

MidiIn::~MidiIn() { Close(); }

void MidiIn::Close() {
  if (handle_ == nullptr) return;
  // The run's waits must let go of the event before it is closed below.
  WatchInput(nullptr);
  {
    // Set before midiInReset, whose returned buffers reach Took and must not be listed for reuse.
    // The lock is released first because Took needs it.
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  calls_.in_reset(handle_);
  for (Buffer& buffer : buffers_) {
    // After a failed open some buffers may never have been prepared.
    if ((buffer.header.dwFlags & MHDR_PREPARED) != 0) {
      calls_.in_unprepare_header(handle_, &buffer.header, sizeof buffer.header);
    }
  }
  calls_.in_close(handle_);
  handle_ = nullptr;
  CloseHandle(waiting_);
  waiting_ = nullptr;
}

std::optional<uint8_t> MidiIn::Receive() {
  std::vector<MIDIHDR*> filled;
  std::optional<uint8_t> byte;
  bool lost = false;
  {
    const std::lock_guard lock(mutex_);
    filled.swap(filled_);
    if (!queued_.empty()) {
      byte = queued_.front();
      queued_.pop_front();
    }
    // Checked and reset under the lock: a byte queued in between would otherwise wait with its
    // event unset.
    if (queued_.empty()) {
      ResetEvent(waiting_);
      // The last byte is still returned; the call after it reports the loss.
      lost = lost_ && !byte;
    }
  }
  // Given back outside the lock: the driver may call back from inside midiInAddBuffer.
  for (MIDIHDR* header : filled) {
    header->dwBytesRecorded = 0;
    calls_.in_add_buffer(handle_, header, sizeof *header);
  }
  if (lost) {
    throw OutputError("read", name_,
                      "more came than its input holds unread (1 MiB): the rest was lost");
  }
  return byte;
}

void CALLBACK MidiIn::Callback(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR first,
                               DWORD_PTR) {
  reinterpret_cast<MidiIn*>(instance)->Took(message, first);
}

// On the driver's thread: no WinMM call here (the callback may make none), only the queue
// and its event.
void MidiIn::Took(UINT message, DWORD_PTR first) {
  if (message == MIM_DATA || message == MIM_MOREDATA) {
    // A packed 0x403C90 becomes 90 3C 40.
    const uint8_t bytes[3] = {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8),
                              static_cast<uint8_t>(first >> 16)};
    const std::lock_guard lock(mutex_);
    Queue(bytes, ShortLength(bytes[0]));
  } else if (message == MIM_LONGDATA || message == MIM_LONGERROR) {
    auto* header = reinterpret_cast<MIDIHDR*>(first);
    const std::lock_guard lock(mutex_);
    // The bytes are copied out, so the buffer can go back to the driver. Those of a long message
    // in error are kept too.
    Queue(reinterpret_cast<const uint8_t*>(header->lpData), header->dwBytesRecorded);
    if (!closing_) filled_.push_back(header);
  }
}

// The caller holds mutex_. Once lost_ is set nothing more is queued, so what the run reads has no
// gap in it.
void MidiIn::Queue(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size && !lost_; ++i) {
    if (queued_.size() == kMostQueuedBytes) {
      lost_ = true;
    } else {
      queued_.push_back(bytes[i]);
    }
  }
  if (!queued_.empty()) SetEvent(waiting_);
}

}  // namespace kelvane
