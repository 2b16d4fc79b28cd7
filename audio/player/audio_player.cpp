// The player and its play thread: start, watch the stream's time, report, stop.
#include "player/audio_player.h"

#include "player/play_position.h"

#include <chrono>
#include <new>

namespace phonora {
namespace {

// The watching loop rests this long between passes instead of keeping a core busy; the
// host still hears from it many times a second, and a stop wakes it at once.
constexpr auto kPassPause = std::chrono::milliseconds(5);
// How often a stop looks whether the play thread has finished.
constexpr auto kStopPoll = std::chrono::milliseconds(10);

}  // namespace

CAudioPlayer::~CAudioPlayer() {
  StopPlayback();
  if (m_playThread.joinable()) m_playThread.join();
  m_pReader.reset();
}

int CAudioPlayer::StartPlayback(const char* path, AudioProgressProc callback) {
  if (PlayThreadRuns()) return 0;
  // The thread of an earlier playback has ended; collect it before starting anew.
  if (m_playThread.joinable()) m_playThread.join();
  m_fileName = path != nullptr ? path : "";
  m_pfnProgress = callback;
  m_stopEvent.Reset();
  m_threadRunning.store(true, std::memory_order_release);
  try {
    m_playThread = std::thread(&CAudioPlayer::PlayThreadLoop, this);
  } catch (const std::system_error&) {
    // No thread: nothing plays, and the host hears the end at once, as for a file
    // that cannot be played.
    m_threadRunning.store(false, std::memory_order_release);
    Report(0, 100);
  }
  return 1;
}

void CAudioPlayer::StopPlayback() {
  if (!PlayThreadRuns()) {
    if (m_playThread.joinable()) m_playThread.join();
    return;
  }
  m_stopEvent.Set();
  while (m_stopEvent.IsSet() && PlayThreadRuns()) std::this_thread::sleep_for(kStopPoll);
  m_playThread.join();
}

int CAudioPlayer::GetPlayPositionMs() const {
  return m_pReader != nullptr ? PlayPositionMs(m_pReader->GetStreamTime()) : 0;
}

void CAudioPlayer::Report(unsigned int milliseconds, long value) const {
  if (m_pfnProgress != nullptr) m_pfnProgress(milliseconds, value);
}

void CAudioPlayer::PlayThreadLoop() {
  m_pReader.reset();
  try {
    m_pReader = std::make_unique<CMediaStreamReader>(m_fileName);
    m_pReader->OpenStream(CMediaStreamReader::kOpenRun);
  } catch (const std::bad_alloc&) {
    // Without a reader (or with a half-built one) the loop below ends at once.
  }
  if (m_pReader != nullptr) {
    for (;;) {
      if (m_stopEvent.IsSet()) break;
      const int64_t durationMs = DurationMs(m_pReader->Duration());
      if (durationMs <= 0 || GetPlayPositionMs() >= durationMs) break;
      const int64_t percent = PlayPercent(GetPlayPositionMs(), durationMs);
      Report(static_cast<unsigned int>(GetPlayPositionMs()), static_cast<long>(percent));
      m_stopEvent.WaitFor(kPassPause);
    }
  }
  Report(0, 100);
  m_pReader.reset();
  // The thread's last touches of the player: a stop that sees either returns, joins
  // the thread and may destroy the player.
  m_stopEvent.Reset();
  m_threadRunning.store(false, std::memory_order_release);
}

}  // namespace phonora
