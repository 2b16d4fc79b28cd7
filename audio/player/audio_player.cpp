// Interim player: every playback ends at once, as for a file that cannot be played.
#include "player/audio_player.h"

#include <chrono>

#include "platform/event.h"
#include "platform/worker_thread.h"

CAudioPlayer::CAudioPlayer() = default;

CAudioPlayer::~CAudioPlayer() {
  StopPlayback();
  if (m_hPlayThread.joinable()) m_hPlayThread.join();
}

int CAudioPlayer::StartPlayback(const char*, AudioProgressProc progress) {
  if (m_threadRunning) return 0;
  if (m_hPlayThread.joinable()) m_hPlayThread.join();
  m_pfnProgress = progress;
  m_hStopEvent = phonora::Event::Create(phonora::Event::Reset::Manual);
  if (!m_hStopEvent) return 0;
  m_threadRunning = true;
  if (!phonora::StartWorkerThread(&m_hPlayThread, [this] { PlayThreadLoop(); })) {
    m_threadRunning = false;
    return 0;
  }
  return 1;
}

void CAudioPlayer::PlayThreadLoop() {
  if (m_pfnProgress) m_pfnProgress(0, 100);
  m_hStopEvent->Reset();
  m_threadRunning = false;
}

void CAudioPlayer::StopPlayback() {
  if (!m_threadRunning) {
    if (m_hPlayThread.joinable()) m_hPlayThread.join();
    return;
  }
  m_hStopEvent->Set();
  while (m_hStopEvent->IsSet() && m_threadRunning)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_hPlayThread.join();
}

int CAudioPlayer::GetPlayPositionMs() { return 0; }
