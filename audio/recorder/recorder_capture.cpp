// CAudioRecorder, capture side: start, capture thread, drain, stop and destruction.
#include <algorithm>
#include <chrono>

#include "platform/worker_thread.h"
#include "recorder/audio_recorder.h"
#include "wave/riff_wave_file.h"

using namespace phonora;

namespace {

constexpr auto kStopPollInterval = std::chrono::milliseconds(5);
// Checked after every write (about eight a second), so the header is never more than
// about a second behind: a file whose process dies reads to within that of its end.
constexpr auto kHeaderUpdateInterval = std::chrono::milliseconds(750);
constexpr std::uint64_t kSpoolSeconds = 60;
constexpr std::uint64_t kSpoolMostBytes = 64ull << 20;

std::atomic<std::uint64_t> g_testSpoolLimit{0};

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
// The recorder whose capture thread (the thread of the callbacks) this is; null on
// every other thread.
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

std::uint64_t CAudioRecorder::SpoolLimitFor(const WAVEFORMATEX& format) {
  std::uint64_t limit = std::min(kSpoolSeconds * format.nAvgBytesPerSec, kSpoolMostBytes);
  if (std::uint64_t test = g_testSpoolLimit.load()) limit = std::min(limit, test);
  return limit;
}

void CAudioRecorder::LimitSpoolForTesting(std::uint64_t bytes) { g_testSpoolLimit.store(bytes); }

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
  m_qwBytesWritten = 0;
  m_dwRecordingBytesPerSec = m_wfxSelected.nAvgBytesPerSec;
  m_dwFrameBytes = m_wfxSelected.nBlockAlign;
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
  m_spool.Reset(m_dwNotifySize, SpoolLimitFor(m_wfxSelected));
  m_lastHeaderUpdate = std::chrono::steady_clock::now();
  // Half the ring undrained means the capture thread is held up: the filler moves the
  // ring into the spool before it comes round over those bytes.
  m_pCaptureBuffer->SetFallingBehindHandler([this] { RescueRing(); }, m_dwCaptureBufferSize / 2);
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
    EndCaptureSide(false, S_OK);
    m_pWaveFile.reset();
    m_spool.Free();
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
    if (woke == 1) {
      // The stop has moved the rest of the capture into the spool.
      WriteRestAndFinish();
      break;
    }
    // A wait that fails would fail again at once: the recording cannot go on.
    HRESULT hr = woke == 0 ? DrainCapturedData() : E_FAIL;
    // What was captured before a device failure is still written.
    if (Failed(hr)) EndCaptureSide(false, hr);
    HRESULT written = WriteSpool();
    if (Failed(written)) EndCaptureSide(false, written);  // the rest is dropped
    if (Failed(hr) || Failed(written)) {
      FinishFile();
      const HRESULT ended = EndResult();
      if (m_pfnProgress && !m_bStopRequested) m_pfnProgress(m_dwElapsedMs.load(), ended);
      break;
    }
    // Taken after the write: a loss the filler saw meanwhile is reported now.
    const bool lost = m_spool.TakeLostBytes() != 0;
    if (m_pfnProgress && !m_bStopRequested)
      m_pfnProgress(m_dwElapsedMs.load(), lost ? static_cast<long>(E_AUDIO_DROPPED) : 1);
    if (m_bStopRequested) break;  // the callback stopped the recording
  }
  // Last accesses to the recorder: the stop may go on from here.
  m_hStopEvent->Reset();
  t_captureThreadOf = nullptr;
  m_threadRunning = false;
}

HRESULT CAudioRecorder::DrainCapturedData() {
  std::lock_guard<std::mutex> drainOneAtATime(m_drainMutex);
  if (!m_pCaptureBuffer) return S_FALSE;
  // Read before the drain: a failure seen here comes after the last bytes the device
  // captured, so the drain below still moves all of them.
  const HRESULT deviceFailure = m_pCaptureBuffer->Failure();
  HRESULT hr = DrainLocked(true);
  return Failed(hr) ? hr : Failed(deviceFailure) ? deviceFailure : hr;
}

// On the filler thread, while the capture thread is held up: the ring's whole blocks go
// into the spool now rather than being overwritten. Never waits: a drain that holds the
// mutex is moving them already.
void CAudioRecorder::RescueRing() {
  std::unique_lock<std::mutex> lock(m_drainMutex, std::try_to_lock);
  if (lock.owns_lock()) DrainLocked(true);
}

// Moves what the ring holds into the spool: whole notify blocks while recording, whole
// frames at the stop.
HRESULT CAudioRecorder::DrainLocked(bool wholeBlocks) {
  if (!m_pCaptureBuffer) return S_FALSE;
  std::uint32_t readCursor = 0;
  HRESULT hr = m_pCaptureBuffer->GetCurrentPosition(nullptr, &readCursor);
  if (Failed(hr)) return hr;
  std::uint32_t length = readCursor >= m_dwNextCaptureOffset
                             ? readCursor - m_dwNextCaptureOffset
                             : readCursor + m_dwCaptureBufferSize - m_dwNextCaptureOffset;
  length -= length % (wholeBlocks ? m_dwNotifySize : m_dwFrameBytes);
  if (length == 0) return S_FALSE;

  std::uint8_t* parts[2] = {};
  std::uint32_t sizes[2] = {};
  hr = m_pCaptureBuffer->Lock(m_dwNextCaptureOffset, length, &parts[0], &sizes[0], &parts[1],
                              &sizes[1]);
  if (Failed(hr)) return hr;
  for (int i = 0; i < 2 && parts[i]; ++i) {
    m_spool.Append(parts[i], sizes[i]);
    m_dwNextCaptureOffset = (m_dwNextCaptureOffset + sizes[i]) % m_dwCaptureBufferSize;
  }
  m_pCaptureBuffer->Unlock(parts[0], sizes[0], parts[1], sizes[1]);
  return S_OK;
}

// Stops the capture, optionally moves what it captured up to now into the spool, gives
// the device back and closes the spool. `failure` (or a failure of the device) becomes
// the recording's result. Returns the capture's own failure, S_OK when it stopped well
// or had ended already.
HRESULT CAudioRecorder::EndCaptureSide(bool finalDrain, HRESULT failure) {
  std::lock_guard<std::mutex> lock(m_drainMutex);
  HRESULT result = S_OK;
  if (m_pCaptureBuffer) {
    result = m_pCaptureBuffer->Stop();
    if (finalDrain && Succeeded(result)) {
      HRESULT drained = DrainLocked(false);
      if (Failed(drained)) result = drained;
    }
    m_pCaptureBuffer.reset();
    m_spool.Close();
  }
  HRESULT ended = Failed(failure) ? failure : result;
  if (Failed(ended) && Succeeded(m_hrEnded)) m_hrEnded = ended;
  return result;
}

void CAudioRecorder::KeepFirstFailure(HRESULT hr) {
  if (Succeeded(hr)) return;
  std::lock_guard<std::mutex> lock(m_drainMutex);
  if (Succeeded(m_hrEnded)) m_hrEnded = hr;
}

HRESULT CAudioRecorder::EndResult() {
  std::lock_guard<std::mutex> lock(m_drainMutex);
  return m_hrEnded;
}

// Writes what the spool holds (without waiting for more) and hands its blocks back;
// keeps the elapsed time at what the file holds and the header's sizes less than a
// second behind.
HRESULT CAudioRecorder::WriteSpool() {
  HRESULT hr = S_OK;
  while (Succeeded(hr) && m_spool.TakeQueued(&m_writeBatch)) {
    for (CaptureSpool::Block* block : m_writeBatch) {
      std::uint32_t written = 0;
      hr = m_pWaveFile->Write(block->used, block->bytes.get(), &written);
      m_qwBytesWritten += written;
      if (Failed(hr)) break;
    }
    m_spool.Recycle(&m_writeBatch);
  }
  m_dwElapsedMs = static_cast<std::uint32_t>(m_qwBytesWritten * 1000 / m_dwRecordingBytesPerSec);
  if (Failed(hr)) return hr;
  auto now = std::chrono::steady_clock::now();
  if (now - m_lastHeaderUpdate >= kHeaderUpdateInterval) {
    m_lastHeaderUpdate = now;
    hr = m_pWaveFile->UpdateHeader();
  }
  return hr;
}

// Closes the file; the elapsed time becomes what the file finally holds (a disk that
// refused the last bytes keeps fewer than were written).
void CAudioRecorder::FinishFile() {
  if (!m_pWaveFile) return;
  HRESULT closed = m_pWaveFile->Close();
  if (Succeeded(closed) || closed == E_WRITE_FAILED) m_qwBytesWritten = m_pWaveFile->DataSize();
  m_dwElapsedMs = static_cast<std::uint32_t>(m_qwBytesWritten * 1000 / m_dwRecordingBytesPerSec);
  m_pWaveFile.reset();
  KeepFirstFailure(closed);
}

// After the stop's final drain: writes what the spool holds and finishes the file.
void CAudioRecorder::WriteRestAndFinish() {
  if (!m_pWaveFile) return;
  KeepFirstFailure(WriteSpool());
  FinishFile();
}

long CAudioRecorder::StopRecording(const char*) {
  // Set first: no callback follows a stop.
  m_bStopRequested = true;
  HRESULT stopped = EndCaptureSide(true, S_OK);
  if (OnCaptureThread()) {
    // Called from the callback: the rest is written here, and the thread ends when the
    // callback returns; waiting for it here would wait for ever.
    WriteRestAndFinish();
    return Failed(stopped) ? stopped : EndResult();
  }
  if (m_hStopEvent) {
    m_hStopEvent->Set();
    // The thread writes the rest, finishes the file and resets the event.
    while (m_hStopEvent->IsSet() && CaptureThreadRuns())
      std::this_thread::sleep_for(kStopPollInterval);
  }
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
  // No thread ran (a failed start), or it ended before the stop: the file is finished
  // here.
  WriteRestAndFinish();
  m_spool.Free();
  m_hNotifyEvent.reset();
  m_hStopEvent.reset();
  return Failed(stopped) ? stopped : EndResult();
}
