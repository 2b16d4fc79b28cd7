// CAudioPlayer: plays one media file at a time on a play thread of its own.
// (Interim version: ends every playback at once with the final (0, 100) callback.)
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "phonora.h"

namespace phonora {
class Event;
}

class CAudioPlayer {
 public:
  CAudioPlayer();
  virtual ~CAudioPlayer();
  CAudioPlayer(const CAudioPlayer&) = delete;
  CAudioPlayer& operator=(const CAudioPlayer&) = delete;

  // 1 when the play thread was started; 0 while the thread of an earlier start runs.
  int StartPlayback(const char* path, AudioProgressProc progress);
  // Returns once no play thread runs.
  void StopPlayback();
  int GetPlayPositionMs();

 private:
  void PlayThreadLoop();

  std::shared_ptr<phonora::Event> m_hStopEvent;
  AudioProgressProc m_pfnProgress = nullptr;
  std::thread m_hPlayThread;
  std::atomic<bool> m_threadRunning{false};
};
