// The player and its play thread: start, watch the stream's time, report, stop.
#include "player/audio_player.h"

#include <chrono>
#include <new>

#include "platform/event.h"
#include "platform/hresult.h"
#include "platform/worker_thread.h"
#include "player/play_position.h"

namespace {

// The watching loop rests this long between passes instead of keeping a core busy; the
// host still hears from it four times a second, and a stop ends the rest at once.
constexpr auto kPassPause = std::chrono::milliseconds(250);
// How often a stop looks whether the play thread has finished.
constexpr auto kStopPoll = std::chrono::milliseconds(10);

// The player whose play thread this is; null on every other thread.
thread_local const CAudioPlayer* t_playThreadOf = nullptr;

}  // namespace

CAudioPlayer::CAudioPlayer() = default;

bool CAudioPlayer::OnPlayThread() const { return t_playThreadOf == this; }

CAudioPlayer::~CAudioPlayer() {
  StopPlayback();
  if (m_hPlayThread.joinable()) m_hPlayThread.join();
  m_pReader.reset();
}

int CAudioPlayer::StartPlayback(const char* path, AudioProgressProc progress) {
  // The callback of a playback cannot start the next one on its own thread.
  if (OnPlayThread()) return 0;
  if (PlayThreadRuns() && !m_bStopRequested.load()) return 0;
  // The thread of an earlier playback has ended, or ends as soon as the callback that
  // stopped it returns; collect it before starting anew.
  if (m_hPlayThread.joinable()) m_hPlayThread.join();
  m_bStopRequested = false;
  m_fileName = path != nullptr ? path : "";
  m_pfnProgress = progress;
  m_hStopEvent = phonora::Event::Create(phonora::Event::Reset::Manual);
  if (!m_hStopEvent) return 0;
  m_threadRunning.store(true, std::memory_order_release);
  if (!phonora::StartWorkerThread(&m_hPlayThread, [this] { PlayThreadLoop(); })) {
    m_threadRunning.store(false, std::memory_order_release);
    return 0;
  }
  return 1;
}

bool CAudioPlayer::OnAnyPlayThread() { return t_playThreadOf != nullptr; }

void CAudioPlayer::RequestStop() {
  if (!PlayThreadRuns()) return;
  m_bStopRequested = true;
  m_hStopEvent->Set();
}

void CAudioPlayer::StopPlayback() {
  const bool fromCallback = OnPlayThread();
  if (!PlayThreadRuns()) {
    if (!fromCallback && m_hPlayThread.joinable()) m_hPlayThread.join();
    return;
  }
  RequestStop();
  // From the callback: the thread ends when the callback returns.
  if (fromCallback) return;
  while (m_hStopEvent->IsSet() && PlayThreadRuns()) std::this_thread::sleep_for(kStopPoll);
  m_hPlayThread.join();
}

int CAudioPlayer::GetPlayPositionMs() const {
  return m_pReader ? phonora::PlayPositionMs(m_pReader->GetStreamTime()) : 0;
}

void CAudioPlayer::Report(unsigned int milliseconds, long value) const {
  if (m_pfnProgress) m_pfnProgress(milliseconds, value);
}

void CAudioPlayer::PlayThreadLoop() {
  t_playThreadOf = this;
  m_pReader.reset();
  try {
    m_pReader = std::make_unique<CMediaStreamReader>(m_fileName);
    m_pReader->OpenStream(CMediaStreamReader::kOpenRun, nullptr, &m_bStopRequested);
  } catch (const std::bad_alloc&) {
    // Without a reader, or with one that has no stream, the loop below ends at once.
  }
  if (m_pReader) {
    for (;;) {
      if (m_bStopRequested.load()) break;
      const int64_t durationMs = phonora::DurationMs(m_pReader->Duration());
      if (durationMs <= 0 || GetPlayPositionMs() >= durationMs) break;
      const int64_t percent = phonora::PlayPercent(GetPlayPositionMs(), durationMs);
      Report(static_cast<unsigned int>(GetPlayPositionMs()), static_cast<long>(percent));
      // A wait that fails cannot pace the loop: end the playback rather than spin.
      if (m_hStopEvent->WaitFor(kPassPause) != phonora::Event::Outcome::TimedOut) break;
    }
  }
  // A playback that could not start for want of an output device, or whose device
  // failed, is no finished one.
  if (m_pReader && m_pReader->OutputUnavailable()) Report(0, phonora::E_NO_OUTPUT_DEVICE);
  else if (m_pReader && m_pReader->PlaybackFailed()) Report(0, phonora::E_DEVICE_FAILED);
  Report(0, 100);
  m_pReader.reset();
  // The thread's last touches of the player: a stop that sees either returns, joins
  // the thread, and may destroy the player.
  m_hStopEvent->Reset();
  t_playThreadOf = nullptr;
  m_threadRunning.store(false, std::memory_order_release);
}
