// CAudioPlayer: plays one media file at a time on a play thread of its own and reports
// the playing position to the host's callback.
//
// Contract: one host thread at a time calls StartPlayback, StopPlayback and the
// destructor; the play thread owns the reader while it runs and calls the callback,
// the final (0, 100) included. Once StopPlayback returns on the host's thread the play
// thread has ended and the player may be destroyed. StopPlayback called from the
// callback (on the play thread) only asks the thread to end and returns, as RequestStop
// does from any thread; the player must then outlive the thread, which the next start or
// the destructor joins. RequestStop and PlayThreadRuns may run on another thread than
// the host's, but never at the same time as StartPlayback. A callback must not wait for
// the thread that stops the playback.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "phonora.h"
#include "player/media_stream_reader.h"

namespace phonora {
class Event;
}

class CAudioPlayer {
 public:
  CAudioPlayer();
  virtual ~CAudioPlayer();  // stops a running playback first
  CAudioPlayer(const CAudioPlayer&) = delete;
  CAudioPlayer& operator=(const CAudioPlayer&) = delete;

  // 1 when the play thread was started; 0, changing nothing, while the thread of an
  // earlier start still runs, and 0 when no stop event or thread can be had. The path
  // is kept whole, whatever its length.
  int StartPlayback(const char* path, AudioProgressProc progress);
  // Returns once the play thread is done, at once when none runs; from the play thread
  // itself, at once after asking it to end.
  void StopPlayback();
  // Asks the play thread to end, without waiting for it; nothing when none runs.
  void RequestStop();
  // True while the play thread of the last start runs.
  bool PlayThreadRuns() const { return m_threadRunning.load(std::memory_order_acquire); }
  // True on this player's play thread (inside its callback).
  bool OnPlayThread() const;
  // True on the play thread of any player.
  static bool OnAnyPlayThread();
  // The playing position in milliseconds; 0 without a reader. Play thread only.
  int GetPlayPositionMs() const;

 private:
  void PlayThreadLoop();
  void Report(unsigned int milliseconds, long value) const;

  std::unique_ptr<CMediaStreamReader> m_pReader;  // play thread only
  std::shared_ptr<phonora::Event> m_hStopEvent;   // manual reset
  std::string m_fileName;
  AudioProgressProc m_pfnProgress = nullptr;
  std::thread m_hPlayThread;
  std::atomic<bool> m_threadRunning{false};
  // Set with the stop event; also ends the opening of a large file early.
  std::atomic<bool> m_bStopRequested{false};
};
