// A stand-in for winmm.dll, loaded beside kelvane.exe under Wine (WINEDLLOVERRIDES=winmm=n):
// one MIDI output, "Kelvane Stand-in", whose every message is appended, byte for byte, to the
// file that KELVANE_WINMM_RECORD names. A long message is done when it is taken, as a driver
// tells it: MHDR_DONE and the callback event.
// This is winmm: its functions are defined here, not imported.
#define _WINMM_
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <cstdio>
#include <cwchar>

namespace {

HANDLE done_event = nullptr;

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
  header->dwFlags = (header->dwFlags | MHDR_PREPARED) & ~MHDR_DONE;
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutLongMsg(HMIDIOUT, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_PREPARED) == 0) return MIDIERR_UNPREPARED;
  Record(header->lpData, header->dwBufferLength);
  header->dwFlags |= MHDR_DONE;
  if (done_event != nullptr) SetEvent(done_event);  // MOM_DONE
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT, LPMIDIHDR header, UINT) {
  if ((header->dwFlags & MHDR_DONE) == 0) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

__declspec(dllexport) MMRESULT WINAPI midiOutClose(HMIDIOUT) { return MMSYSERR_NOERROR; }

}  // extern "C"
