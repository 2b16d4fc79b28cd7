// The thirteen exports and the two objects that live between calls.
//
// The exports take no lock: the host calls them from one thread at a time. Each
// catches everything, so no exception reaches the host; an export that cannot
// serve answers as for a missing object.
#include <new>

#include "phonora.h"
#include "player/audio_player.h"
#include "recorder/audio_recorder.h"
#include "recorder/capture_device_table.h"

namespace {

CAudioRecorder* g_pRecorder = nullptr;
CAudioPlayer* g_pPlayer = nullptr;
// A player stopped from its own callback: its play thread still runs until the
// callback returns, so it is destroyed by the next export on another thread.
CAudioPlayer* g_pRetiredPlayer = nullptr;

template <typename Result, typename Body>
Result Guarded(Result onFailure, Body body) {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

void DestroyRecorder() {
  delete g_pRecorder;
  g_pRecorder = nullptr;
}

void CollectRetiredPlayer() {
  if (g_pRetiredPlayer && !g_pRetiredPlayer->OnPlayThread()) {
    delete g_pRetiredPlayer;  // joins its play thread, which is ending
    g_pRetiredPlayer = nullptr;
  }
}

void DestroyPlayer() {
  CollectRetiredPlayer();
  delete g_pPlayer;
  g_pPlayer = nullptr;
}

}  // namespace

int PN_Init() {
  return Guarded(0, [] {
    DestroyRecorder();
    DestroyPlayer();
    g_pPlayer = new (std::nothrow) CAudioPlayer();
    g_pRecorder = new (std::nothrow) CAudioRecorder();
    return g_pRecorder ? 1 : 0;
  });
}

void PN_UnInit() {
  Guarded(0, [] {
    DestroyRecorder();
    DestroyPlayer();
    return 0;
  });
}

int PN_GetDeviceNum() {
  return Guarded(0, [] { return g_pRecorder ? CAudioRecorder::EnumerateCaptureDevices() : 0; });
}

int PN_GetDeviceList(char** deviceList) {
  return Guarded(0, [&] { return g_pRecorder ? CopyDeviceDescriptions(deviceList) : 0; });
}

int PN_GetAudioSettingNum(int) {
  return Guarded(0, [] {
    if (!g_pRecorder) return 0;
    g_pRecorder->ProbeCaptureFormats();
    return g_pRecorder->FormatCount();
  });
}

int PN_GetAudioSettingList(int, WAVEFORMATEX* formats) {
  return Guarded(0, [&] { return g_pRecorder ? g_pRecorder->CopyWorkingFormats(formats) : 0; });
}

long PN_SelectDevice(int device) {
  return Guarded(static_cast<long>(phonora::E_OUTOFMEMORY), [&]() -> long {
    if (!g_pRecorder) return 0;
    // A number outside the last enumeration names no device.
    const char* name = CaptureDeviceName(device);
    if (!name) return phonora::E_INVALIDARG;
    return g_pRecorder->OpenCaptureDevice(name);
  });
}

long PN_SelectAudioSetting(WAVEFORMATEX* format) {
  return Guarded(0L, [&] { return g_pRecorder ? g_pRecorder->SetCaptureFormat(format) : 0L; });
}

int PN_Record(const char* path, AudioProgressProc progress) {
  return Guarded(static_cast<int>(phonora::E_OUTOFMEMORY),
                 [&] { return g_pRecorder ? g_pRecorder->StartRecording(path, progress) : 0; });
}

int PN_PlayFile(const char* path, AudioProgressProc progress) {
  return Guarded(0, [&] {
    CollectRetiredPlayer();
    if (!g_pPlayer) g_pPlayer = new (std::nothrow) CAudioPlayer();
    if (!g_pPlayer) return 0;
    return g_pPlayer->StartPlayback(path, progress);
  });
}

void PN_StopRecord(const char* ignored) {
  Guarded(0L, [&] { return g_pRecorder ? g_pRecorder->StopRecording(ignored) : 0L; });
}

void PN_StopPlay(const char*) {
  Guarded(0, [] {
    if (!g_pPlayer) return 0;
    g_pPlayer->StopPlayback();
    if (g_pPlayer->OnPlayThread()) {
      // Called from the player's callback: the thread ends once the callback returns.
      CollectRetiredPlayer();
      g_pRetiredPlayer = g_pPlayer;
      g_pPlayer = nullptr;
      return 0;
    }
    DestroyPlayer();
    return 0;
  });
}

long PN_GetAudioTime(const char*) {
  return Guarded(0L,
                 [] { return g_pRecorder ? static_cast<long>(g_pRecorder->GetElapsedMs()) : 0L; });
}
