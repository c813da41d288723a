// The WinMM MIDI input beside a WinMM output: what the synthesizer sends, as bytes, for the
// receiver to take without waiting.
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "outputs/midi_out_windows.h"

namespace kelvane {

// Opened and started at once. midiIn's callback (a thread of the driver's) puts each short
// message and each long message's bytes, in the order they came, into a queue; the long
// messages come through input buffers that Receive hands back to the driver as they fill.
// While bytes wait in the queue its event is set, and the run's waits for input wake on it.
class MidiIn {
 public:
  // Input buffers and the bytes of each (a SysEx longer than one fills several in turn).
  static constexpr size_t kBuffers = 8;
  static constexpr size_t kBufferBytes = 1024;
  // Bytes the queue holds until the run takes them: more than five minutes of MIDI. What
  // comes while it is full is lost, and so is all after it: the run ends once it has taken
  // what came before.
  static constexpr size_t kMostQueuedBytes = 1024 * 1024;

  // Opens input `id`; a failure ends the run as the output's open does, naming `name`.
  MidiIn(const MidiOutCalls& calls, UINT id, const std::string& name);
  // Stops the input (midiInReset hands every buffer back), then lets it go.
  ~MidiIn();
  MidiIn(const MidiIn&) = delete;
  MidiIn& operator=(const MidiIn&) = delete;

  // The next byte received, without waiting; hands filled buffers back first. Once the
  // queue is empty after a loss, ends the run (OutputError).
  std::optional<uint8_t> Receive();

 private:
  static void CALLBACK Callback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR first,
                                DWORD_PTR second);
  void Close();
  void Took(UINT message, DWORD_PTR first);
  void Queue(const uint8_t* bytes, size_t size);

  struct Buffer {
    MIDIHDR header{};
    std::array<char, kBufferBytes> bytes{};
  };

  const MidiOutCalls& calls_;
  std::string name_;  // the output's, as given
  HMIDIIN handle_ = nullptr;
  HANDLE waiting_ = nullptr;  // manual-reset event: set while the queue holds bytes
  std::array<Buffer, kBuffers> buffers_{};
  std::mutex mutex_;  // guards what the callback shares with the run
  std::deque<uint8_t> queued_;
  std::vector<MIDIHDR*> filled_;  // buffers the driver has handed over, to give back
  bool closing_ = false;          // midiInReset hands the buffers back for good
  bool lost_ = false;             // bytes came while the queue was full
};

}  // namespace kelvane
