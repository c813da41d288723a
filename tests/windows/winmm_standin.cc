// A stand-in for winmm.dll, loaded beside kelvane.exe under Wine (WINEDLLOVERRIDES=winmm=n):
// one MIDI output, "Kelvane Stand-in", whose every message is appended, byte for byte, to the
// file that KELVANE_WINMM_RECORD names. A long message is done when it is taken, as a driver
// tells it: MHDR_DONE and the callback event. KELVANE_WINMM_LONG makes it a driver that
// refuses a long message of more than 64 KiB ("refuse") or one that takes long messages and
// never marks them done ("hold"); KELVANE_WINMM_LOG names a file that gets a line for each
// header call and the close, with the headers still prepared then.
// Its MIDI inputs are named as KELVANE_WINMM_INPUTS lists them ("|" between names; "none":
// none), by default one, "Kelvane Stand-in", the output's own name. The opened input answers
// once the output has taken KELVANE_WINMM_ANSWER_AFTER messages (1 unless set): it sends the
// hex bytes of KELVANE_WINMM_ANSWER, each short message by itself and each SysEx through the
// input buffers it was given, filled in turn, which must be given back for a long one to
// get through whole.
// This is winmm: its functions are defined here, not imported.
#define _WINMM_
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

HANDLE done_event = nullptr;
int prepared_headers = 0;

// The most a driver in the "refuse" mode takes in one long message (bytes).
constexpr DWORD kMostLongBytes = 64 * 1024;

bool Mode(const wchar_t* mode) {
  wchar_t value[32];
  const DWORD size = GetEnvironmentVariableW(L"KELVANE_WINMM_LONG", value, 32);
  return size > 0 && size < 32 && wcscmp(value, mode) == 0;
}

void Log(const char* line) {
  wchar_t path[1024];
  if (GetEnvironmentVariableW(L"KELVANE_WINMM_LOG", path, 1024) == 0) return;
  if (FILE* file = _wfopen(path, L"ab")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}

void Record(const void* bytes, size_t size) {
  wchar_t path[1024];
  if (GetEnvironmentVariableW(L"KELVANE_WINMM_RECORD", path, 1024) == 0) return;
  if (FILE* file = _wfopen(path, L"ab")) {
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
  }
}

std::wstring Variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);  // with its NUL
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::vector<std::wstring> InputNames() {
  const std::wstring listed = Variable(L"KELVANE_WINMM_INPUTS");
  if (listed.empty()) return {L"Kelvane Stand-in"};
  if (listed == L"none") return {};
  std::vector<std::wstring> names;
  for (size_t start = 0;;) {
    const size_t end = listed.find(L'|', start);
    names.push_back(listed.substr(start, end - start));
    if (end == std::wstring::npos) return names;
    start = end + 1;
  }
}

// The output's messages so far; the input answers after a number of them.
LONG messages_taken = 0;

// The length of a short message by its status byte.
size_t ShortLength(BYTE status) {
  if (status >= 0xF8 || status == 0xF6) return 1;
  if (status == 0xF1 || status == 0xF3 || (status & 0xE0) == 0xC0) return 2;
  return 3;
}

}  // namespace

extern "C" {

__declspec(dllexport) MMRESULT WINAPI timeBeginPeriod(UINT) { return TIMERR_NOERROR; }

__declspec(dllexport) UINT WINAPI midiOutGetNumDevs() { return 1; }

__declspec(dllexport) MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT) {
  if (id != 0) return MMSYSERR_BADDEVICEID;
  *caps = MIDIOUTCAPSW{};
  wcscpy(caps->szPname, L"Kelvane Stand-in");
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI
    midiOutGetErrorTextW(MMRESULT result, LPWSTR text, UINT size) {
  _snwprintf(text, size, L"stand-in error %u", result);
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI
    midiOutOpen(LPHMIDIOUT handle, UINT id, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  if (id != 0) return MMSYSERR_BADDEVICEID;
  if ((flags & CALLBACK_TYPEMASK) == CALLBACK_EVENT)
    done_event = reinterpret_cast<HANDLE>(callback);
  *handle = reinterpret_cast<HMIDIOUT>(1);
  if (done_event != nullptr) SetEvent(done_event);  // MOM_OPEN
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutShortMsg(HMIDIOUT, DWORD message) {
  const BYTE bytes[3] = {static_cast<BYTE>(message), static_cast<BYTE>(message >> 8),
                         static_cast<BYTE>(message >> 16)};
  Record(bytes, ShortLength(bytes[0]));
  InterlockedIncrement(&messages_taken);
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutPrepareHeader(HMIDIOUT, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_PREPARED) == 0) ++prepared_headers;
  header->dwFlags = (header->dwFlags | MHDR_PREPARED) & ~(MHDR_DONE | MHDR_INQUEUE);
  Log("prepare");
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutLongMsg(HMIDIOUT, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  if (Mode(L"refuse") && header->dwBufferLength > kMostLongBytes) {
    Log("long refused");
    return MMSYSERR_INVALPARAM;
  }
  Record(header->lpData, header->dwBufferLength);
  if (Mode(L"hold")) {
    InterlockedIncrement(&messages_taken);
    header->dwFlags |= MHDR_INQUEUE;
    Log("long held");
    return MMSYSERR_NOERROR;
  }
  Log("long");
  InterlockedIncrement(&messages_taken);
  header->dwFlags |= MHDR_DONE;
  if (done_event != nullptr) SetEvent(done_event);  // MOM_DONE
  return MMSYSERR_NOERROR;
}

// As WinMM: a header still queued with the driver stays prepared.
__declspec(dllexport) MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_INQUEUE) != 0) return MIDIERR_STILLPLAYING;
  if ((header->dwFlags & MHDR_PREPARED) != 0) --prepared_headers;
  header->dwFlags &= ~MHDR_PREPARED;
  Log("unprepare");
  return MMSYSERR_NOERROR;
}

// Stricter than WinMM, which refuses only while a header is queued: a header left prepared
// is a fault of the caller.
__declspec(dllexport) MMRESULT WINAPI midiOutClose(HMIDIOUT) {
  char line[64];
  std::snprintf(line, sizeof line, "close, %d prepared", prepared_headers);
  Log(line);
  return prepared_headers > 0 ? MIDIERR_STILLPLAYING : MMSYSERR_NOERROR;
}

// --- The input.

namespace {

using Callback = void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

struct Input {
  Callback callback = nullptr;
  DWORD_PTR instance = 0;
  std::mutex mutex;
  std::deque<MIDIHDR*> buffers;  // given to the input, not yet filled
  bool stopping = false;
  HANDLE thread = nullptr;
};
Input input;
const HMIDIIN kInputHandle = reinterpret_cast<HMIDIIN>(2);

void Call(UINT message, DWORD_PTR first) {
  input.callback(kInputHandle, message, input.instance, first, 0);
}

bool Stopping() {
  const std::lock_guard lock(input.mutex);
  return input.stopping;
}

// The next buffer given, waited for up to 5 s; null when none comes or the input stops.
MIDIHDR* NextBuffer() {
  for (int waited_ms = 0; waited_ms < 5000; ++waited_ms) {
    {
      const std::lock_guard lock(input.mutex);
      if (input.stopping) return nullptr;
      if (!input.buffers.empty()) {
        MIDIHDR* header = input.buffers.front();
        input.buffers.pop_front();
        return header;
      }
    }
    Sleep(1);
  }
  Log("in: no buffer given back");
  return nullptr;
}

// One SysEx through the buffers, each handed over as it fills and at the F7.
void SendLong(const std::vector<BYTE>& message) {
  size_t sent = 0;
  while (sent < message.size()) {
    MIDIHDR* header = NextBuffer();
    if (header == nullptr) return;
    DWORD filled = 0;
    while (filled < header->dwBufferLength && sent < message.size()) {
      header->lpData[filled++] = static_cast<char>(message[sent++]);
    }
    header->dwBytesRecorded = filled;
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    Call(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header));
  }
}

std::vector<BYTE> AnswerBytes() {
  std::vector<BYTE> bytes;
  const std::wstring hex = Variable(L"KELVANE_WINMM_ANSWER");
  for (size_t i = 0; i + 1 < hex.size(); ++i) {
    if (hex[i] == L' ') continue;
    bytes.push_back(static_cast<BYTE>(std::wcstoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    ++i;
  }
  return bytes;
}

DWORD WINAPI Answer(void*) {
  const std::wstring after = Variable(L"KELVANE_WINMM_ANSWER_AFTER");
  const LONG wanted =
      after.empty() ? 1 : static_cast<LONG>(std::wcstol(after.c_str(), nullptr, 10));
  while (InterlockedCompareExchange(&messages_taken, 0, 0) < wanted) {
    if (Stopping()) return 0;
    Sleep(1);
  }
  const std::vector<BYTE> bytes = AnswerBytes();
  for (size_t at = 0; at < bytes.size() && !Stopping();) {
    if (bytes[at] == 0xF0) {
      size_t end = at;
      while (end < bytes.size() && bytes[end] != 0xF7) ++end;
      end = end < bytes.size() ? end + 1 : end;
      SendLong(std::vector<BYTE>(bytes.begin() + at, bytes.begin() + end));
      at = end;
      continue;
    }
    const size_t length = std::min(ShortLength(bytes[at]), bytes.size() - at);
    DWORD packed = 0;
    for (size_t i = 0; i < length; ++i) packed |= static_cast<DWORD>(bytes[at + i]) << (8 * i);
    Call(MIM_DATA, packed);
    at += length;
  }
  Log("in: answered");
  return 0;
}

}  // namespace

__declspec(dllexport) UINT WINAPI midiInGetNumDevs() { return InputNames().size(); }

__declspec(dllexport) MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR id, LPMIDIINCAPSW caps, UINT) {
  const std::vector<std::wstring> names = InputNames();
  if (id >= names.size()) return MMSYSERR_BADDEVICEID;
  *caps = MIDIINCAPSW{};
  wcsncpy(caps->szPname, names[id].c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI
    midiInOpen(LPHMIDIIN handle, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (id >= InputNames().size()) return MMSYSERR_BADDEVICEID;
  if ((flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  input.callback = reinterpret_cast<Callback>(callback);
  input.instance = instance;
  *handle = kInputHandle;
  char line[32];
  std::snprintf(line, sizeof line, "in open %u", id);
  Log(line);
  Call(MIM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInPrepareHeader(HMIDIIN, LPMIDIHDR header, UINT) {
  header->dwFlags = (header->dwFlags | MHDR_PREPARED) & ~(MHDR_DONE | MHDR_INQUEUE);
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInAddBuffer(HMIDIIN, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  if ((header->dwFlags & MHDR_INQUEUE) != 0) return MIDIERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~MHDR_DONE;
  const std::lock_guard lock(input.mutex);
  input.buffers.push_back(header);
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInStart(HMIDIIN) {
  if (input.thread == nullptr) input.thread = CreateThread(nullptr, 0, Answer, nullptr, 0, nullptr);
  return MMSYSERR_NOERROR;
}

// Every buffer given back, done and empty.
__declspec(dllexport) MMRESULT WINAPI midiInReset(HMIDIIN) {
  {
    const std::lock_guard lock(input.mutex);
    input.stopping = true;
  }
  if (input.thread != nullptr) {
    WaitForSingleObject(input.thread, INFINITE);
    CloseHandle(input.thread);
    input.thread = nullptr;
  }
  std::deque<MIDIHDR*> left;
  {
    const std::lock_guard lock(input.mutex);
    left.swap(input.buffers);
  }
  for (MIDIHDR* header : left) {
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    Call(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header));
  }
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInUnprepareHeader(HMIDIIN, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_INQUEUE) != 0) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiInClose(HMIDIIN) {
  Log("in close");
  Call(MIM_CLOSE, 0);
  return MMSYSERR_NOERROR;
}

}  // extern "C"
