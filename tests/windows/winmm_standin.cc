// A stand-in for winmm.dll, loaded beside kelvane.exe under Wine (WINEDLLOVERRIDES=winmm=n):
// one MIDI output, "Kelvane Stand-in", whose every message is appended, byte for byte, to the
// file that KELVANE_WINMM_RECORD names. A long message is done when it is taken, as a driver
// tells it: MHDR_DONE and the callback event. KELVANE_WINMM_LONG makes it a driver that
// refuses a long message of more than 64 KiB ("refuse") or one that takes long messages and
// never marks them done ("hold"); KELVANE_WINMM_LOG names a file that gets a line for each
// header call and the close, with the headers still prepared then.
// This is winmm: its functions are defined here, not imported.
#define _WINMM_
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <cstdio>
#include <cwchar>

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
    header->dwFlags |= MHDR_INQUEUE;
    Log("long held");
    return MMSYSERR_NOERROR;
  }
  Log("long");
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

}  // extern "C"
