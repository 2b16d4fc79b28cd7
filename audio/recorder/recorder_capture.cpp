// CAudioRecorder, capture side: start, capture thread, drain, stop and destruction.
#include <chrono>

#include "recorder/audio_recorder.h"
#include "platform/worker_thread.h"
#include "wave/riff_wave_file.h"

using namespace phonora;

namespace {

constexpr auto kStopPollInterval = std::chrono::milliseconds(5);

// Bytes in one notify block: about an eighth of a second, at least 1024, whole frames.
std::uint32_t NotifySizeOf(const WAVEFORMATEX& format) {
  std::uint32_t size = format.nAvgBytesPerSec / 8;
  if (size < 1024) size = 1024;
  return size - size % format.nBlockAlign;
}

// Only whole-frame PCM can be recorded; anything else would divide by zero, read
// extra bytes that the 18-byte record does not hold, or record garbage.
bool IsRecordablePcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nBlockAlign != 0 && f.nAvgBytesPerSec != 0 &&
         f.nAvgBytesPerSec % f.nBlockAlign == 0;
}

}  // namespace

CAudioRecorder::CAudioRecorder() = default;

CAudioRecorder::~CAudioRecorder() {
  StopRecording(nullptr);
  m_pWaveFile.reset();
  m_pCaptureBuffer.reset();
  m_pCapture.reset();
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
}

int CAudioRecorder::StartRecording(const char* path, AudioProgressProc progress) {
  if (CaptureThreadRuns()) return 0;
  // Checked before anything changes: without a device or a usable format the capture
  // buffer cannot be sized or made.
  if (!m_pCapture) return E_FAIL;
  if (!IsRecordablePcm(m_wfxSelected)) return E_INVALIDARG;

  m_pWaveFile.reset();
  m_pWaveFile.reset(new (std::nothrow) CRiffWaveFile());
  if (!m_pWaveFile) return 0;

  m_hNotifyEvent = Event::Create(Event::Reset::Automatic);
  m_hStopEvent = Event::Create(Event::Reset::Manual);
  // Until its file is open the writer holds nothing; it is dropped on a failure before
  // that, so a writer left behind always means a recording that a stop must finish.
  if (!m_hNotifyEvent || !m_hStopEvent) {
    m_pWaveFile.reset();
    return E_OUTOFMEMORY;
  }
  m_dwElapsedMs = 0;
  m_dwRecordingBytesPerSec = m_wfxSelected.nAvgBytesPerSec;

  HRESULT hr = AllocateCaptureBuffer(m_wfxSelected);
  if (Failed(hr)) {
    m_pWaveFile.reset();
    return hr;
  }
  if (Failed(m_pWaveFile->Open(path, &m_wfxSelected, CRiffWaveFile::kModeWrite))) {
    m_pWaveFile.reset();
    return 0;
  }
  hr = m_pCaptureBuffer->Start();
  if (Failed(hr)) return hr;
  m_pfnProgress = progress;

  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();  // ended on a failed drain
  m_threadRunning = true;
  if (!StartWorkerThread(&m_hCaptureThread, [this] { CaptureThreadLoop(); })) {
    // Nothing would drain the buffer: undo the start and keep the header-only file.
    m_threadRunning = false;
    m_pCaptureBuffer->Stop();
    m_pWaveFile.reset();
    return E_OUTOFMEMORY;
  }
  return 1;
}

HRESULT CAudioRecorder::AllocateCaptureBuffer(const WAVEFORMATEX& format) {
  m_pCaptureBuffer.reset();
  m_dwNotifySize = NotifySizeOf(format);
  m_dwCaptureBufferSize = m_dwNotifySize * kNotifyBlocks;
  HRESULT hr = m_pCapture->CreateCaptureBuffer(format, m_dwCaptureBufferSize, &m_pCaptureBuffer);
  if (Failed(hr)) return hr;
  m_dwNextCaptureOffset = 0;
  return SetupCaptureNotifications();
}

HRESULT CAudioRecorder::SetupCaptureNotifications() {
  if (!m_pCaptureBuffer) return E_FAIL;
  for (int k = 0; k < kNotifyBlocks; ++k) {
    m_aPosNotify[k].dwOffset = m_dwNotifySize * static_cast<std::uint32_t>(k + 1) - 1;
    m_aPosNotify[k].hEventNotify = m_hNotifyEvent;
  }
  return m_pCaptureBuffer->SetNotificationPositions(m_aPosNotify, kNotifyBlocks);
}

void CAudioRecorder::CaptureThreadLoop() {
  while (true) {
    if (Event::WaitAny(*m_hNotifyEvent, *m_hStopEvent) == 1) {
      m_hStopEvent->Reset();
      break;
    }
    std::uint32_t bytes = 0;
    HRESULT hr = DrainCapturedData(&bytes);
    // Product first in 32 bits: a drain is at most one ring, far below the wrap.
    m_dwElapsedMs += bytes * 1000u / m_dwRecordingBytesPerSec;
    if (m_pfnProgress) m_pfnProgress(m_dwElapsedMs.load(), 1);
    if (Failed(hr)) break;
  }
  // Last access to the recorder: the stop may go on from here.
  m_threadRunning = false;
}

HRESULT CAudioRecorder::DrainCapturedData(std::uint32_t* bytesWritten) {
  std::lock_guard<std::mutex> drainOneAtATime(m_drainMutex);
  if (!m_pCaptureBuffer || !m_pWaveFile) return S_FALSE;
  std::uint32_t readCursor = 0;
  HRESULT hr = m_pCaptureBuffer->GetCurrentPosition(nullptr, &readCursor);
  if (Failed(hr)) return hr;
  std::uint32_t length = readCursor >= m_dwNextCaptureOffset
                             ? readCursor - m_dwNextCaptureOffset
                             : readCursor + m_dwCaptureBufferSize - m_dwNextCaptureOffset;
  length -= length % m_dwNotifySize;
  if (length == 0) return S_FALSE;

  std::uint8_t* parts[2] = {};
  std::uint32_t sizes[2] = {};
  hr = m_pCaptureBuffer->Lock(m_dwNextCaptureOffset, length, &parts[0], &sizes[0], &parts[1],
                              &sizes[1]);
  if (Failed(hr)) return hr;
  for (int i = 0; i < 2 && parts[i]; ++i) {
    std::uint32_t written = 0;
    hr = m_pWaveFile->Write(sizes[i], parts[i], &written);
    if (Failed(hr)) break;
    m_dwNextCaptureOffset = (m_dwNextCaptureOffset + sizes[i]) % m_dwCaptureBufferSize;
    *bytesWritten += sizes[i];
  }
  m_pCaptureBuffer->Unlock(parts[0], sizes[0], parts[1], sizes[1]);
  return Failed(hr) ? hr : S_OK;
}

long CAudioRecorder::StopRecording(const char*) {
  if (!m_pCaptureBuffer) return 0;
  // Every step runs even when an earlier one failed, so that the thread always ends
  // and the file is always finished; the first failure is the result.
  HRESULT result = m_pCaptureBuffer->Stop();
  std::uint32_t finalBytes = 0;
  HRESULT drained = DrainCapturedData(&finalBytes);
  if (Succeeded(result) && Failed(drained)) result = drained;

  if (m_hStopEvent) {
    m_hStopEvent->Set();
    while (m_hStopEvent->IsSet() && CaptureThreadRuns()) std::this_thread::sleep_for(kStopPollInterval);
  }
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
  m_pWaveFile.reset();
  m_hNotifyEvent.reset();
  m_hStopEvent.reset();
  // The stopped buffer still holds the ALSA device open; give it back, so that a probe
  // and other programs can open a device that allows one user at a time.
  m_pCaptureBuffer.reset();
  return result;
}
