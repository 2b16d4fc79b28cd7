// The thirteen exports and the two objects that live between calls.
//
// The host calls the exports from one thread at a time; only PN_StopPlay and
// PN_StopRecord may also come from a callback, on the library's own thread, at the same
// time. So the player's pointers are guarded by a lock of their own, which is never held
// while a play thread is waited for: a callback that stops the playback while the host
// stops it too must find the lock free, or the host's wait for the play thread would
// never end. Each export catches everything, so no exception reaches the host; an export
// that cannot serve answers as for a missing object.
#include <mutex>
#include <new>
#include <vector>

#include "phonora.h"
#include "platform/worker_thread.h"
#include "player/audio_player.h"
#include "recorder/audio_recorder.h"
#include "recorder/capture_device_table.h"

namespace {

CAudioRecorder* g_pRecorder = nullptr;

// Guards g_pPlayer and g_retiredPlayers, and every call on the player they hold.
std::mutex g_playerMutex;
CAudioPlayer* g_pPlayer = nullptr;
// Players stopped from a callback: a play thread cannot wait for itself, nor for another
// play thread (whose callback may be waiting for the host), so they are destroyed by the
// host's next export that touches the player.
std::vector<CAudioPlayer*> g_retiredPlayers;

using Players = std::vector<CAudioPlayer*>;

template <typename Result, typename Body>
Result Guarded(Result onFailure, Body body) {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

// On a library thread, or inside a callback on the host's own thread (the last call of
// a stop).
bool InCallback() { return phonora::OnWorkerThread() || phonora::InHostCallback(); }

void DestroyRecorder() {
  delete g_pRecorder;
  g_pRecorder = nullptr;
}

// Takes the retired players out (with `includeCurrent`, g_pPlayer too), all of them or
// only those whose play thread has ended. Lock held; throws only before any change.
Players TakePlayersLocked(bool includeCurrent, bool onlyEnded) {
  Players taken;
  taken.reserve(g_retiredPlayers.size() + 1);
  if (includeCurrent && g_pPlayer) taken.push_back(g_pPlayer);
  if (includeCurrent) g_pPlayer = nullptr;
  std::erase_if(g_retiredPlayers, [&](CAudioPlayer* player) {
    if (onlyEnded && player->PlayThreadRuns()) return false;
    taken.push_back(player);
    return true;
  });
  return taken;
}

// Host thread, lock not held: each deletion stops and joins the player's thread.
void DestroyPlayers(const Players& players) {
  for (CAudioPlayer* player : players) delete player;
}

void DestroyPlayer() {
  Players players;
  {
    std::lock_guard lock(g_playerMutex);
    players = TakePlayersLocked(true, false);
  }
  DestroyPlayers(players);
}

}  // namespace

int PN_Init() {
  return Guarded(0, [] {
    // From a callback: destroying the objects would wait for the very thread that
    // runs it, or free the recorder under the stop that makes the call.
    if (InCallback()) return 0;
    DestroyRecorder();
    DestroyPlayer();
    {
      std::lock_guard lock(g_playerMutex);
      g_pPlayer = new (std::nothrow) CAudioPlayer();
    }
    g_pRecorder = new (std::nothrow) CAudioRecorder();
    return g_pRecorder ? 1 : 0;
  });
}

void PN_UnInit() {
  Guarded(0, [] {
    // From a callback: refused, for the reason PN_Init gives.
    if (InCallback()) return 0;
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
    Players ended;
    int result = 0;
    {
      std::lock_guard lock(g_playerMutex);
      ended = TakePlayersLocked(false, true);
      if (!g_pPlayer) g_pPlayer = new (std::nothrow) CAudioPlayer();
      // The player's thread is not running, or runs without a stop asked of it (a
      // stopped player is no longer g_pPlayer): the start never waits.
      if (g_pPlayer) result = g_pPlayer->StartPlayback(path, progress);
    }
    DestroyPlayers(ended);  // their threads have ended: nothing to wait for
    return result;
  });
}

void PN_StopRecord(const char* ignored) {
  Guarded(0L, [&] { return g_pRecorder ? g_pRecorder->StopRecording(ignored) : 0L; });
}

void PN_StopPlay(const char*) {
  Guarded(0, [] {
    if (CAudioPlayer::OnAnyPlayThread()) {
      // From a callback: ask the thread to end and leave the player to the host.
      std::lock_guard lock(g_playerMutex);
      if (!g_pPlayer) return 0;
      g_retiredPlayers.push_back(g_pPlayer);
      g_pPlayer->RequestStop();
      g_pPlayer = nullptr;
      return 0;
    }
    // The host: every playback ends, also one a callback stopped, before this returns.
    DestroyPlayer();
    return 0;
  });
}

long PN_GetAudioTime(const char*) {
  return Guarded(0L,
                 [] { return g_pRecorder ? static_cast<long>(g_pRecorder->GetElapsedMs()) : 0L; });
}
