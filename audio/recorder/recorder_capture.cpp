// CAudioRecorder, capture side: start, capture thread, drain, stop and destruction.
#include <chrono>

#include "platform/worker_thread.h"
#include "recorder/audio_recorder.h"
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

namespace {
// The recorder whose capture thread this is; null on every other thread.
thread_local const CAudioRecorder* t_captureThreadOf = nullptr;
}  // namespace

bool CAudioRecorder::OnCaptureThread() const { return t_captureThreadOf == this; }

CAudioRecorder::~CAudioRecorder() {
  StopRecording(nullptr);
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
  m_pWaveFile.reset();
  m_pCaptureBuffer.reset();
  m_pCapture.reset();
}

void CAudioRecorder::ReleaseCaptureBuffer() {
  std::lock_guard<std::mutex> lock(m_drainMutex);
  m_pCaptureBuffer.reset();
}

int CAudioRecorder::StartRecording(const char* path, AudioProgressProc progress) {
  // The callback of a recording cannot start the next one: its thread is still busy.
  if (OnCaptureThread()) return 0;
  if (CaptureThreadRuns() && !m_bStopRequested) return 0;
  // The thread of the last recording has ended, or ends as soon as the callback that
  // stopped it returns.
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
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
  m_bStopRequested = false;
  m_hrEnded = S_OK;

  // Every failure from here on gives the device back: a device that allows one user at
  // a time must not stay busy because a start failed.
  HRESULT hr = AllocateCaptureBuffer(m_wfxSelected);
  if (Failed(hr)) {
    m_pWaveFile.reset();
    ReleaseCaptureBuffer();
    return hr;
  }
  if (Failed(m_pWaveFile->Open(path, &m_wfxSelected, CRiffWaveFile::kModeWrite))) {
    m_pWaveFile.reset();
    ReleaseCaptureBuffer();
    return 0;
  }
  hr = m_pCaptureBuffer->Start();
  if (Failed(hr)) {
    m_pWaveFile.reset();  // finishes the header-only file
    ReleaseCaptureBuffer();
    return hr;
  }
  m_pfnProgress = progress;

  m_threadRunning = true;
  if (!StartWorkerThread(&m_hCaptureThread, [this] { CaptureThreadLoop(); })) {
    // Nothing would drain the buffer: undo the start and keep the header-only file.
    m_threadRunning = false;
    m_pCaptureBuffer->Stop();
    m_pWaveFile.reset();
    ReleaseCaptureBuffer();
    return E_OUTOFMEMORY;
  }
  return 1;
}

HRESULT CAudioRecorder::AllocateCaptureBuffer(const WAVEFORMATEX& format) {
  ReleaseCaptureBuffer();
  m_dwNotifySize = NotifySizeOf(format);
  m_dwCaptureBufferSize = m_dwNotifySize * kNotifyBlocks;
  std::unique_ptr<CaptureBuffer> buffer;
  HRESULT hr = m_pCapture->CreateCaptureBuffer(format, m_dwCaptureBufferSize, &buffer);
  if (Failed(hr)) return hr;
  {
    std::lock_guard<std::mutex> lock(m_drainMutex);
    m_pCaptureBuffer = std::move(buffer);
  }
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
  t_captureThreadOf = this;
  while (true) {
    int woke = Event::WaitAny(*m_hNotifyEvent, *m_hStopEvent);
    if (woke == 1) break;
    std::uint32_t bytes = 0;
    // A wait that fails would fail again at once: the recording cannot go on.
    HRESULT hr = woke == 0 ? DrainCapturedData(&bytes) : E_FAIL;
    // Product first in 32 bits: a drain is at most one ring, far below the wrap.
    m_dwElapsedMs += bytes * 1000u / m_dwRecordingBytesPerSec;
    if (Failed(hr)) {
      {
        std::lock_guard<std::mutex> lock(m_drainMutex);
        // Unless a stop has ended the recording meanwhile, end it here: the file gets
        // what it holds, the device is free again.
        if (m_pCaptureBuffer) {
          EndRecordingLocked(false);
          m_hrEnded = hr;
        }
      }
      if (m_pfnProgress) m_pfnProgress(m_dwElapsedMs.load(), static_cast<long>(hr));
      break;
    }
    if (m_pfnProgress) m_pfnProgress(m_dwElapsedMs.load(), 1);
    if (m_bStopRequested) break;  // the callback stopped the recording
  }
  // Last accesses to the recorder: the stop may go on from here.
  m_hStopEvent->Reset();
  t_captureThreadOf = nullptr;
  m_threadRunning = false;
}

HRESULT CAudioRecorder::DrainCapturedData(std::uint32_t* bytesWritten) {
  std::lock_guard<std::mutex> drainOneAtATime(m_drainMutex);
  if (!m_pCaptureBuffer) return S_FALSE;
  // Read before the drain: a failure seen here comes after the last bytes the device
  // captured, so the drain below still moves all of them into the file.
  const HRESULT deviceFailure = m_pCaptureBuffer->Failure();
  HRESULT hr = DrainLocked(bytesWritten);
  return Failed(hr) ? hr : Failed(deviceFailure) ? deviceFailure : hr;
}

HRESULT CAudioRecorder::DrainLocked(std::uint32_t* bytesWritten) {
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

// Stops the capture, optionally drains the last whole blocks, finishes the WAV file
// and gives the device back. Every step runs even when an earlier one failed; the
// first failure is the result.
HRESULT CAudioRecorder::EndRecordingLocked(bool finalDrain) {
  HRESULT result = m_pCaptureBuffer->Stop();
  if (finalDrain) {
    std::uint32_t finalBytes = 0;
    HRESULT drained = DrainLocked(&finalBytes);
    if (Succeeded(result) && Failed(drained)) result = drained;
  }
  if (m_pWaveFile) {
    HRESULT closed = m_pWaveFile->Close();
    if (Succeeded(result) && Failed(closed)) result = closed;
    m_pWaveFile.reset();
  }
  m_pCaptureBuffer.reset();
  return result;
}

long CAudioRecorder::StopRecording(const char*) {
  HRESULT result;
  {
    std::lock_guard<std::mutex> lock(m_drainMutex);
    // No buffer: nothing was started, or the recording has ended (a stop, or a failure
    // on the capture thread, whose result this stop reports).
    result = m_pCaptureBuffer ? EndRecordingLocked(true) : m_hrEnded;
  }
  m_bStopRequested = true;
  if (m_hStopEvent) m_hStopEvent->Set();
  // Called from the callback: the thread ends when the callback returns; waiting for
  // it here would wait for ever.
  if (OnCaptureThread()) return result;
  if (m_hStopEvent) {
    while (m_hStopEvent->IsSet() && CaptureThreadRuns())
      std::this_thread::sleep_for(kStopPollInterval);
  }
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
  m_hNotifyEvent.reset();
  m_hStopEvent.reset();
  return result;
}
