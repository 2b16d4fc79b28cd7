// The player: plays one media file at a time on a thread of its own and reports the
// playing position to the host's callback.
//
// Contract: one host thread at a time calls StartPlayback, StopPlayback and the destructor;
// the play thread owns the reader while it runs and calls the callback, also the final
// (0, 100). After StopPlayback returns, the play thread is gone and the player may be
// destroyed. A callback must not wait for the thread that stops the playback.
#pragma once

#include "player/media_stream_reader.h"
#include "player/stop_event.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace phonora {

using AudioProgressProc = int (*)(unsigned int milliseconds, long value);

class CAudioPlayer {
 public:
  CAudioPlayer() = default;
  virtual ~CAudioPlayer();  // stops a running playback first
  CAudioPlayer(const CAudioPlayer&) = delete;
  CAudioPlayer& operator=(const CAudioPlayer&) = delete;

  // 1 when the play thread was started; 0, changing nothing, while the thread of an
  // earlier start still runs. The path is kept whole, whatever its length.
  int StartPlayback(const char* path, AudioProgressProc callback);
  // Returns once the play thread is done, at once when none runs.
  void StopPlayback();
  // The playing position in milliseconds; 0 without a reader. Play thread only.
  int GetPlayPositionMs() const;

 private:
  void PlayThreadLoop();
  void Report(unsigned int milliseconds, long value) const;
  bool PlayThreadRuns() const { return m_threadRunning.load(std::memory_order_acquire); }

  std::unique_ptr<CMediaStreamReader> m_pReader;  // play thread only
  StopEvent m_stopEvent;
  std::string m_fileName;
  AudioProgressProc m_pfnProgress = nullptr;
  std::thread m_playThread;
  std::atomic<bool> m_threadRunning{false};
};

}  // namespace phonora
