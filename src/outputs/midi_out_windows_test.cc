// The WinMM output through a stand-in call table that records each call: how the stream of
// bytes becomes short and long messages, and how a long message's MHDR_DONE is waited for.
#include "outputs/midi_out_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/stop.h"
#include "outputs/midi_in_windows.h"
#include "system/windows/wait_handles.h"
#include "testing/hex_bytes.h"

namespace kelvane {
namespace {

using testing::HexByteString;
using testing::HexText;

// What the stand-in devices do and were asked; one test at a time.
struct Devices {
  std::vector<std::wstring> names{L"Microsoft GS Wavetable Synth", L"VirMIDI 0-0", L"VirMIDI 0-1"};
  MMRESULT open_result = MMSYSERR_NOERROR;
  bool done_at_once = true;  // a long message is MHDR_DONE when midiOutLongMsg returns
  MMRESULT long_result = MMSYSERR_NOERROR;  // what midiOutLongMsg answers
  HANDLE event = nullptr;
  UINT opened_id = 99;
  std::vector<std::string> calls;      // "short 90 3C 7F", "long F0 ... F7", "prepare", ...
  std::atomic<MIDIHDR*> out{nullptr};  // the header still with the driver
  // The inputs (none unless a test names them), the one opened and what it was given.
  std::vector<std::wstring> inputs;
  MMRESULT in_open_result = MMSYSERR_NOERROR;
  UINT in_opened_id = 99;
  DWORD_PTR in_callback = 0;
  DWORD_PTR in_instance = 0;
  std::vector<MIDIHDR*> in_buffers;  // given to the input and not yet handed over
  int in_added = 0;                  // midiInAddBuffer calls
};
Devices* devices = nullptr;

UINT WINAPI FakeNumDevs() { return static_cast<UINT>(devices->names.size()); }

MMRESULT WINAPI FakeDevCaps(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT) {
  if (id >= devices->names.size()) return MMSYSERR_BADDEVICEID;
  wcsncpy(caps->szPname, devices->names[id].c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeErrorText(MMRESULT result, LPWSTR text, UINT size) {
  const std::wstring said = L"fault " + std::to_wstring(result);
  wcsncpy(text, said.c_str(), size - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeOpen(LPHMIDIOUT handle, UINT id, DWORD_PTR event, DWORD_PTR, DWORD flags) {
  devices->calls.push_back(flags == CALLBACK_EVENT ? "open" : "open without event");
  if (devices->open_result != MMSYSERR_NOERROR) return devices->open_result;
  devices->opened_id = id;
  devices->event = reinterpret_cast<HANDLE>(event);
  *handle = reinterpret_cast<HMIDIOUT>(0x1234);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeShort(HMIDIOUT, DWORD message) {
  char packed[16];
  std::snprintf(packed, sizeof packed, "%06lX", static_cast<unsigned long>(message));
  devices->calls.push_back(std::string("short ") + packed);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakePrepare(HMIDIOUT, LPMIDIHDR header, UINT) {
  header->dwFlags |= MHDR_PREPARED;
  devices->calls.push_back("prepare");
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeLong(HMIDIOUT, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  if (devices->long_result != MMSYSERR_NOERROR) {
    devices->calls.push_back("long refused");
    return devices->long_result;
  }
  devices->calls.push_back("long " +
                           HexText(std::string_view(header->lpData, header->dwBytesRecorded)));
  devices->out = header;
  if (devices->done_at_once) header->dwFlags |= MHDR_DONE;
  return MMSYSERR_NOERROR;
}

// As WinMM: a header the driver holds and has not marked done stays prepared.
MMRESULT WINAPI FakeUnprepare(HMIDIOUT, LPMIDIHDR header, UINT) {
  if (devices->out == header && (header->dwFlags & MHDR_DONE) == 0) return MIDIERR_STILLPLAYING;
  devices->calls.push_back("unprepare");
  devices->out = nullptr;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeClose(HMIDIOUT) {
  devices->calls.push_back("close");
  return MMSYSERR_NOERROR;
}

UINT WINAPI FakeInNumDevs() { return static_cast<UINT>(devices->inputs.size()); }

MMRESULT WINAPI FakeInDevCaps(UINT_PTR id, LPMIDIINCAPSW caps, UINT) {
  if (id >= devices->inputs.size()) return MMSYSERR_BADDEVICEID;
  wcsncpy(caps->szPname, devices->inputs[id].c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeInOpen(LPHMIDIIN handle, UINT id, DWORD_PTR callback, DWORD_PTR instance,
                           DWORD flags) {
  devices->calls.push_back(flags == CALLBACK_FUNCTION ? "in open" : "in open without callback");
  if (devices->in_open_result != MMSYSERR_NOERROR) return devices->in_open_result;
  devices->in_opened_id = id;
  devices->in_callback = callback;
  devices->in_instance = instance;
  *handle = reinterpret_cast<HMIDIIN>(0x5678);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeInPrepare(HMIDIIN, LPMIDIHDR header, UINT) {
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeInAdd(HMIDIIN, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  ++devices->in_added;
  devices->in_buffers.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeInStart(HMIDIIN) {
  devices->calls.push_back("in start");
  return MMSYSERR_NOERROR;
}

// The driver's side of the input: what its callback is told.
void InputCallback(UINT message, DWORD_PTR first) {
  reinterpret_cast<void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)>(
      devices->in_callback)(reinterpret_cast<HMIDIIN>(0x5678), message, devices->in_instance, first,
                            0);
}

// Fills the first buffer given with `hex` and hands it over.
void FillBuffer(const std::string& hex) {
  ASSERT_FALSE(devices->in_buffers.empty());
  MIDIHDR* header = devices->in_buffers.front();
  devices->in_buffers.erase(devices->in_buffers.begin());
  const std::string bytes = HexByteString(hex);
  ASSERT_LE(bytes.size(), header->dwBufferLength);
  std::memcpy(header->lpData, bytes.data(), bytes.size());
  header->dwBytesRecorded = static_cast<DWORD>(bytes.size());
  header->dwFlags |= MHDR_DONE;
  InputCallback(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header));
}

MMRESULT WINAPI FakeInReset(HMIDIIN) {
  devices->calls.push_back("in reset");
  std::vector<MIDIHDR*> left;
  left.swap(devices->in_buffers);
  for (MIDIHDR* header : left) {
    header->dwBytesRecorded = 0;
    header->dwFlags |= MHDR_DONE;
    InputCallback(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header));
  }
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeInUnprepare(HMIDIIN, LPMIDIHDR header, UINT) {
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeInClose(HMIDIIN) {
  devices->calls.push_back("in close");
  return MMSYSERR_NOERROR;
}

constexpr MidiOutCalls kFakeCalls = {
    .get_num_devs = FakeNumDevs,
    .get_dev_caps = FakeDevCaps,
    .get_error_text = FakeErrorText,
    .open = FakeOpen,
    .short_msg = FakeShort,
    .prepare_header = FakePrepare,
    .long_msg = FakeLong,
    .unprepare_header = FakeUnprepare,
    .close = FakeClose,
    .in_get_num_devs = FakeInNumDevs,
    .in_get_dev_caps = FakeInDevCaps,
    .in_open = FakeInOpen,
    .in_prepare_header = FakeInPrepare,
    .in_add_buffer = FakeInAdd,
    .in_start = FakeInStart,
    .in_reset = FakeInReset,
    .in_unprepare_header = FakeInUnprepare,
    .in_close = FakeInClose,
};

class MidiOutTest : public ::testing::Test {
 protected:
  MidiOutTest() { devices = &devices_; }
  ~MidiOutTest() override {
    ClearBreakForTesting();
    devices = nullptr;
  }

  std::vector<std::string> Sent(const std::string& hex) {
    std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "1");
    for (char byte : HexByteString(hex)) out->Put(static_cast<uint8_t>(byte));
    out->Finish();
    return devices_.calls;
  }

  Devices devices_;
};

TEST_F(MidiOutTest, MessagesBecomeShortAndLongMessagesInOrder) {
  const struct {
    const char* sent;
    std::vector<std::string> calls;
  } cases[] = {
      // Packed low byte first; running status written out in full.
      {"90 3C 7F 3E 40 C0 05", {"open", "short 7F3C90", "short 403E90", "short 0005C0", "close"}},
      {"F0 7E 7F 09 01 F7", {"open", "prepare", "long F0 7E 7F 09 01 F7", "unprepare", "close"}},
      // A real-time byte inside a SysEx goes at once, the SysEx's bytes around it as they are.
      {"F0 43 F8 10 F7",
       {"open", "prepare", "long F0 43", "unprepare", "short 0000F8", "prepare", "long 10 F7",
        "unprepare", "close"}},
      // What is left incomplete at the end goes out as it is.
      {"B0 07", {"open", "prepare", "long B0 07", "unprepare", "close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    devices_.calls.clear();
    EXPECT_EQ(Sent(c.sent), c.calls);
  }
}

TEST_F(MidiOutTest, DeviceByNumberOrNameIgnoringCaseAndSpacesOrAPartOnlyOneHolds) {
  const std::vector<std::string> names{"Microsoft GS Wavetable Synth", "VirMIDI 0-0",
                                       "VirMIDI 0-1"};
  const struct {
    const char* device;
    int id;
  } cases[] = {
      {"0", 0},         {"2", 2},           {"3", -1},      {"virmidi0-1", 2},   {"0-0", 1},
      {"Microsoft", 0}, {"microsoftgs", 0}, {"Roland", -1}, {"99999999999", -1}, {"Wavetable", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(FindMidiOutDevice(c.device, names), c.id);
  }
  OpenMidiOutWith(kFakeCalls, "VirMIDI0-1")->Finish();
  EXPECT_EQ(devices_.opened_id, 2u);
}

// The whole name wins over a longer one listed first that begins with it: midi:virmidi0-1 is
// "VirMIDI 0-1", never "VirMIDI 0-10".
TEST_F(MidiOutTest, WholeNameWinsOverALongerNameListedFirst) {
  devices_.names = {L"VirMIDI 0-10", L"VirMIDI 0-1", L"VirMIDI 0-11"};
  for (const char* device : {"virmidi0-1", "VirMIDI 0-1", "VIRMIDI0-1"}) {
    SCOPED_TRACE(device);
    devices_.opened_id = 99;
    OpenMidiOutWith(kFakeCalls, device)->Finish();
    EXPECT_EQ(devices_.opened_id, 1u);
  }
  OpenMidiOutWith(kFakeCalls, "virmidi0-10")->Finish();
  EXPECT_EQ(devices_.opened_id, 0u);
}

// Two identical units: WinMM lists them under one name, the list numbers the second, and
// that number opens it; the name alone is ambiguous and ends the run before anything is sent.
TEST_F(MidiOutTest, IdenticalUnitsAreNumberedAndTheirNameAloneIsRefused) {
  devices_.names = {L"UM-ONE", L"Microsoft GS Wavetable Synth", L"UM-ONE"};
  const std::vector<ListedOutput> listed = ListMidiOutsWith(kFakeCalls);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].description, "UM-ONE");
  EXPECT_EQ(listed[2].name, "midi:2");
  EXPECT_EQ(listed[2].description, "UM-ONE #2");
  OpenMidiOutWith(kFakeCalls, "um-one#2")->Finish();
  EXPECT_EQ(devices_.opened_id, 2u);
  OpenMidiOutWith(kFakeCalls, "UM-ONE")->Finish();  // the whole name of the first
  EXPECT_EQ(devices_.opened_id, 0u);
  devices_.calls.clear();
  try {
    OpenMidiOutWith(kFakeCalls, "UM");
    FAIL() << "opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), kExitBadUsage);
    EXPECT_EQ(stop.report(),
              "ERROR: midi:UM names 2 outputs: \"UM-ONE\" (midi:0), \"UM-ONE #2\" (midi:2); give "
              "more of the name or the midi: number");
  }
  EXPECT_TRUE(devices_.calls.empty());  // nothing opened
}

TEST_F(MidiOutTest, OpenFailuresAreErrorLines) {
  devices_.open_result = MMSYSERR_ALLOCATED;
  try {
    OpenMidiOutWith(kFakeCalls, "1");
    FAIL() << "opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    EXPECT_EQ(stop.report(), "ERROR: cannot open output \"midi:1\": fault 4");
  }
  try {
    OpenMidiOutWith(kFakeCalls, "Roland");
    FAIL() << "opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    EXPECT_EQ(stop.report(),
              "ERROR: cannot open output \"midi:Roland\": no such MIDI output (see --list)");
  }
}

// The driver says MHDR_DONE a while after midiOutLongMsg; the header is let go only then.
TEST_F(MidiOutTest, LongMessageWaitsForItsDone) {
  devices_.done_at_once = false;
  std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "1");
  std::atomic<bool> done_set{false};
  std::thread driver([&] {
    while (devices->out == nullptr) Sleep(1);
    Sleep(30);
    done_set = true;
    devices->out.load()->dwFlags |= MHDR_DONE;
    SetEvent(devices->event);
  });
  for (char byte : HexByteString("F0 7E 7F 09 01 F7")) out->Put(static_cast<uint8_t>(byte));
  EXPECT_TRUE(done_set);
  driver.join();
  out->Finish();
  EXPECT_EQ(devices_.calls, (std::vector<std::string>{"open", "prepare", "long F0 7E 7F 09 01 F7",
                                                      "unprepare", "close"}));
}

// A break ends the wait at once with status 255; the driver still has the header, which the
// end of the run waits for before it lets the device go.
TEST_F(MidiOutTest, BreakDuringTheWaitForDoneStopsTheRun) {
  devices_.done_at_once = false;
  std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "1");
  std::thread user([&] {
    while (devices->out == nullptr) Sleep(1);
    OnConsoleControl(CTRL_C_EVENT);
  });
  try {
    for (char byte : HexByteString("F0 7E 7F 09 01 F7")) out->Put(static_cast<uint8_t>(byte));
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), kExitUserBreak);
  }
  user.join();
  ASSERT_NE(devices_.out, nullptr);
  devices_.out.load()->dwFlags |= MHDR_DONE;  // the driver ends it later
  out->Finish();
  EXPECT_EQ(devices_.calls.back(), "close");
  EXPECT_EQ(devices_.calls[devices_.calls.size() - 2], "unprepare");
}

// A long message the driver refuses (one longer than it takes) was never the driver's: one
// error line, the header let go at once, and the end of the run neither waits for it nor
// reports it again.
TEST_F(MidiOutTest, ALongMessageTheDriverRefusesIsLetGoAtOnce) {
  devices_.long_result = MMSYSERR_INVALPARAM;
  std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "1");
  try {
    for (char byte : HexByteString("F0 7E 7F 09 01 F7 90 3C")) {
      out->Put(static_cast<uint8_t>(byte));
    }
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    EXPECT_EQ(stop.report(), "ERROR: cannot write output \"midi:1\": fault 11");
  }
  EXPECT_NO_THROW(out->Finish());
  EXPECT_EQ(devices_.calls,
            (std::vector<std::string>{"open", "prepare", "long refused", "unprepare", "close"}));
}

// After a break cut the wait for MHDR_DONE, the end of the run lets the device go at once and
// says nothing of the message cut: its header and bytes stay the driver's, whole.
TEST_F(MidiOutTest, ABreakLeavesTheLongMessageToTheDriverAndEndsAtOnce) {
  devices_.done_at_once = false;
  std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "1");
  std::thread user([&] {
    while (devices->out == nullptr) Sleep(1);
    OnConsoleControl(CTRL_C_EVENT);
  });
  EXPECT_THROW(
      for (char byte
           : HexByteString("F0 43 10 4C 00 00 7E 00 F7")) out->Put(static_cast<uint8_t>(byte)),
      RunStop);
  user.join();
  EXPECT_NO_THROW(out->Finish());
  EXPECT_EQ(devices_.calls, (std::vector<std::string>{"open", "prepare",
                                                      "long F0 43 10 4C 00 00 7E 00 F7", "close"}));
  const MIDIHDR* held = devices_.out;
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(HexText(std::string_view(held->lpData, held->dwBytesRecorded)),
            "F0 43 10 4C 00 00 7E 00 F7");
  EXPECT_NE(held->dwFlags & MHDR_PREPARED, 0u);
}

// The input of the output's own name is opened beside it (the n-th of a shared name with the
// n-th output of it), or the one --input names by the output's rule; a name no input has
// leaves the output without one, a name --input gives that no input has ends the run.
TEST_F(MidiOutTest, TheInputOfTheSameNameOrTheOneNamedIsOpenedBeside) {
  devices_.names = {L"UM-ONE", L"Microsoft GS Wavetable Synth", L"UM-ONE"};
  devices_.inputs = {L"Return", L"UM-ONE", L"UM-ONE"};
  const struct {
    std::string output;
    std::string input;
    int opened;  // -1: none
  } cases[] = {
      {"0", "", 1},  {"2", "", 2},       {"UM-ONE#2", "", 2},  {"1", "", -1},
      {"1", "0", 0}, {"0", "return", 0}, {"1", "UM-ONE#2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " " + c.input);
    devices_.in_opened_id = 99;
    std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, c.output, c.input);
    EXPECT_EQ(out->CanReceive(), c.opened >= 0);
    EXPECT_EQ(devices_.in_opened_id, c.opened >= 0 ? static_cast<UINT>(c.opened) : 99u);
    out->Finish();
  }
  try {
    OpenMidiOutWith(kFakeCalls, "0", "Roland");
    FAIL() << "opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    EXPECT_EQ(stop.report(), "ERROR: cannot open input \"midi:Roland\": no such MIDI input");
  }
  // An input of its own that cannot be opened (another program has it): the output serves.
  devices_.in_open_result = MMSYSERR_ALLOCATED;
  EXPECT_FALSE(OpenMidiOutWith(kFakeCalls, "0")->CanReceive());
}

// What the callback is given comes out byte by byte in the order it came: short messages as
// their length says, long ones from their buffers, each handed back to the driver once it is
// read out; the end of the run stops the input and lets it go.
TEST_F(MidiOutTest, TheInputGivesWhatCameInOrderAndHandsBuffersBack) {
  devices_.inputs = {L"Microsoft GS Wavetable Synth", L"VirMIDI 0-0"};
  std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "VirMIDI0-0");
  ASSERT_TRUE(out->CanReceive());
  const int given = devices_.in_added;
  ASSERT_GT(given, 0);
  EXPECT_EQ(out->Receive(), std::nullopt);
  InputCallback(MIM_DATA, 0x7F3C90);
  InputCallback(MIM_DATA, 0xFE);
  FillBuffer("F0 43 10 4C 00 00 7E");
  FillBuffer("00 F7");
  InputCallback(MIM_DATA, 0x05C0);
  std::string received;
  while (std::optional<uint8_t> byte = out->Receive()) received.push_back(static_cast<char>(*byte));
  EXPECT_EQ(HexText(received), "90 3C 7F FE F0 43 10 4C 00 00 7E 00 F7 C0 05");
  EXPECT_EQ(devices_.in_added, given + 2);
  EXPECT_EQ(devices_.in_buffers.size(), static_cast<size_t>(given));
  out->Finish();
  EXPECT_FALSE(out->CanReceive());
  const std::vector<std::string> end(devices_.calls.end() - 3, devices_.calls.end());
  EXPECT_EQ(end, (std::vector<std::string>{"in reset", "in close", "close"}));
}

// While bytes wait unread the wait for input wakes at once, also on bytes that come from the
// driver's thread during it; once they are taken it waits again, and with the input closed
// no input tells.
TEST_F(MidiOutTest, BytesWaitingUnreadWakeTheWaitForInput) {
  constexpr int64_t kNsPerMs = 1'000'000;
  devices_.inputs = {L"Microsoft GS Wavetable Synth", L"VirMIDI 0-0"};
  std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "VirMIDI0-0");
  ASSERT_TRUE(InputWakesTheWait());
  EXPECT_EQ(WaitForInput(MonotonicNs() + 20 * kNsPerMs), WaitResult::kTimedOut);
  std::thread driver([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    InputCallback(MIM_DATA, 0x05C0);
  });
  // Far beyond the 50 ms: only the bytes can end it kReady.
  EXPECT_EQ(WaitForInput(MonotonicNs() + 30'000 * kNsPerMs), WaitResult::kReady);
  driver.join();
  EXPECT_EQ(out->Receive(), 0xC0);
  EXPECT_EQ(WaitForInput(MonotonicNs() + 30'000 * kNsPerMs), WaitResult::kReady);
  EXPECT_EQ(out->Receive(), 0x05);
  EXPECT_EQ(WaitForInput(MonotonicNs() + 20 * kNsPerMs), WaitResult::kTimedOut);
  out->Finish();
  EXPECT_FALSE(InputWakesTheWait());
}

// What comes while the queue is full is lost, and so is all that comes after it even once
// there is room: the run takes what came before in order, then ends with an error.
TEST_F(MidiOutTest, InputPastWhatTheQueueHoldsEndsTheRunOnceWhatCameBeforeIsTaken) {
  devices_.inputs = {L"Microsoft GS Wavetable Synth", L"VirMIDI 0-0"};
  std::unique_ptr<ByteSink> out = OpenMidiOutWith(kFakeCalls, "VirMIDI0-0");
  for (size_t i = 0; i < MidiIn::kMostQueuedBytes; ++i) InputCallback(MIM_DATA, 0xFE);
  InputCallback(MIM_DATA, 0x05C0);
  size_t active_sensing = out->Receive() == 0xFE ? 1 : 0;
  InputCallback(MIM_DATA, 0xF8);
  try {
    while (std::optional<uint8_t> byte = out->Receive()) {
      ASSERT_EQ(*byte, 0xFE);
      ++active_sensing;
    }
    FAIL() << "the loss went unreported";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    EXPECT_EQ(stop.report(),
              "ERROR: cannot read output \"midi:VirMIDI0-0\": more came than its input holds "
              "unread (1 MiB): the rest was lost");
  }
  EXPECT_EQ(active_sensing, MidiIn::kMostQueuedBytes);
  out->Finish();
}

// An input that goes with no output of its name can be reached only by --input: the list
// shows it so, and leaves out the inputs that outputs take.
TEST_F(MidiOutTest, ListShowsTheInputsNoOutputTakes) {
  devices_.inputs = {L"VirMIDI 0-0", L"Keyboard", L"VirMIDI 0-1"};
  const std::vector<ListedOutput> listed = ListMidiOutsWith(kFakeCalls);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[3].name, "");
  EXPECT_EQ(listed[3].description,
            "--input=midi:1  Keyboard (an input without an output of its name)");
}

}  // namespace
}  // namespace kelvane
