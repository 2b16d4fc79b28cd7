// CAudioRecorder, capture side: start, capture thread, drain, stop and destruction.
#include <algorithm>
#include <chrono>

#include "platform/keep_loaded.h"
#include "platform/worker_thread.h"
#include "recorder/audio_recorder.h"

using namespace phonora;

namespace {

using Clock = CaptureWriter::Clock;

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

// The recorder whose capture thread (the thread of the callbacks) this is; null on
// every other thread.
thread_local const CAudioRecorder* t_captureThreadOf = nullptr;
// The recorder whose last call runs on this thread.
thread_local const CAudioRecorder* t_lastCallOf = nullptr;

}  // namespace

CAudioRecorder::CAudioRecorder() = default;

bool CAudioRecorder::OnCaptureThread() const { return t_captureThreadOf == this; }

CAudioRecorder::~CAudioRecorder() {
  StopRecording(nullptr);
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
  ReapWriterThread();
  m_pWriter.reset();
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
  if (OnCaptureThread() || InHostCallback()) return 0;
  if (CaptureThreadRuns() && !m_bStopRequested) return 0;
  // The thread of the last recording has ended, or ends as soon as the callback that
  // stopped it returns.
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
  ReapWriterThread();
  // Checked before anything changes: without a device or a usable format the capture
  // buffer cannot be sized or made.
  if (!m_pCapture) return E_FAIL;
  if (!IsRecordablePcm(m_wfxSelected)) return E_INVALIDARG;

  m_pWriter.reset();
  m_dwLastElapsedMs = 0;
  auto writer = std::shared_ptr<CaptureWriter>(new (std::nothrow) CaptureWriter());
  if (!writer) return 0;

  m_hNotifyEvent = Event::Create(Event::Reset::Automatic);
  m_hStopEvent = Event::Create(Event::Reset::Manual);
  if (!m_hNotifyEvent || !m_hStopEvent) return E_OUTOFMEMORY;
  m_dwFrameBytes = m_wfxSelected.nBlockAlign;
  m_bStopRequested = false;
  m_bStoppedFromCallback = false;
  m_hrEnded = S_OK;

  // Every failure from here on gives the device back: a device that allows one user at
  // a time must not stay busy because a start failed.
  HRESULT hr = AllocateCaptureBuffer(m_wfxSelected);
  if (Failed(hr)) {
    ReleaseCaptureBuffer();
    return hr;
  }
  hr = writer->Open(path, m_wfxSelected, m_dwNotifySize, SpoolLimitFor(m_wfxSelected));
  if (Failed(hr)) {
    ReleaseCaptureBuffer();
    return 0;
  }
  // Undoes the start, keeping the header-only file.
  auto undo = [&](HRESULT failure) {
    EndCaptureSide(false, S_OK);
    writer->EndInput(Clock::now());
    if (m_hWriterThread.joinable()) m_hWriterThread.join();
    else writer->Finish();
    return failure;
  };
  if (!StartWorkerThread(&m_hWriterThread, [writer] { writer->Run(); })) return undo(E_OUTOFMEMORY);
  // From here on a stop finishes the file.
  m_pWriter = writer;
  // Half the ring undrained means the capture thread is held up: the filler moves the
  // ring into the spool before it comes round over those bytes.
  m_pCaptureBuffer->SetFallingBehindHandler([this] { RescueRing(); }, m_dwCaptureBufferSize / 2);
  hr = m_pCaptureBuffer->Start();
  if (Failed(hr)) {
    undo(hr);
    m_pWriter.reset();
    return hr;
  }
  m_pfnProgress = progress;

  m_bCaptureThreadRuns = true;
  if (!StartWorkerThread(&m_hCaptureThread,
                         [this, writer, notify = m_hNotifyEvent, stop = m_hStopEvent]() mutable {
                           CaptureThreadLoop(writer, std::move(notify), std::move(stop));
                         })) {
    // Nothing would drain the buffer. The filler runs until the undo stops it.
    m_bCaptureThreadRuns = false;
    undo(E_OUTOFMEMORY);
    m_pWriter.reset();
    return E_OUTOFMEMORY;
  }
  return 1;
}

void CAudioRecorder::ReapWriterThread() {
  if (!m_hWriterThread.joinable()) return;
  if (m_pWriter && !m_pWriter->Finished()) {
    // Held in the kernel past the stop's bound: it finishes the file when the write
    // returns, maybe after the host has unloaded the library, which therefore stays.
    KeepLibraryLoaded();
    m_hWriterThread.detach();
    return;
  }
  m_hWriterThread.join();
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

void CAudioRecorder::CaptureThreadLoop(const std::shared_ptr<CaptureWriter>& writer,
                                       std::shared_ptr<Event> notify, std::shared_ptr<Event> stop) {
  t_captureThreadOf = this;
  while (true) {
    int woke = Event::WaitAny(*notify, *stop);
    if (woke == 1) {
      // The stop has moved the rest of the capture into the spool and ended the input.
      MakeLastCall(*writer, !EndWriting(*writer, Clock::now()));
      break;
    }
    // A wait that fails would fail again at once: the recording cannot go on.
    HRESULT hr = woke == 0 ? DrainCapturedData() : E_FAIL;
    if (Succeeded(hr) && Failed(writer->Failure())) hr = writer->Failure();
    if (Failed(hr)) {
      // What was captured before a device failure is in the spool and all of it is
      // written, within the stop's bound.
      EndCaptureSide(false, hr);
      MakeLastCall(*writer, !EndWriting(*writer, Clock::now()));
      break;
    }
    // After a stop only the last call follows, once the stop event says the rest is in
    // the spool.
    if (m_bStopRequested) continue;
    const bool lost = writer->TakeLoss();
    CallHost(writer->ElapsedMs(), lost ? static_cast<long>(E_AUDIO_DROPPED) : 1);
    if (m_bStoppedFromCallback) {
      // The callback stopped the recording and waited for the file.
      MakeLastCall(*writer, !writer->Finished());
      break;
    }
  }
  // Last accesses: the stop may go on from here.
  stop->Reset();
  t_captureThreadOf = nullptr;
  m_bCaptureThreadRuns = false;
}

bool CAudioRecorder::EndWriting(CaptureWriter& writer, Clock::time_point start) {
  writer.EndInput(start + kStopWriteTime);
  return writer.WaitFinished(start + kStopBound);
}

void CAudioRecorder::CallHost(std::uint32_t ms, long value) {
  if (!m_pfnProgress) return;
  HostCallScope inCallback;
  m_pfnProgress(ms, value);
}

void CAudioRecorder::NoteOverruns() {
  if (m_pCaptureBuffer && m_pCaptureBuffer->TakeOverrun() && m_pWriter) m_pWriter->NoteLoss();
}

HRESULT CAudioRecorder::DrainCapturedData() {
  std::lock_guard<std::mutex> drainOneAtATime(m_drainMutex);
  if (!m_pCaptureBuffer) return S_FALSE;
  // Read before the drain: a failure seen here comes after the last bytes the device
  // captured, so the drain below still moves all of them, down to the last frame.
  const HRESULT deviceFailure = m_pCaptureBuffer->Failure();
  HRESULT hr = DrainLocked(Succeeded(deviceFailure));
  NoteOverruns();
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
// frames at the end.
HRESULT CAudioRecorder::DrainLocked(bool wholeBlocks) {
  if (!m_pCaptureBuffer || !m_pWriter) return S_FALSE;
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
    m_pWriter->Spool().Append(parts[i], sizes[i]);
    m_dwNextCaptureOffset = (m_dwNextCaptureOffset + sizes[i]) % m_dwCaptureBufferSize;
  }
  m_pCaptureBuffer->Unlock(parts[0], sizes[0], parts[1], sizes[1]);
  return S_OK;
}

// Stops the capture, optionally moves what it captured up to now into the spool (whole
// frames, also from a device that failed: what it gave before is kept), gives the
// device back and closes the spool. `failure` (or a failure of the device) becomes the
// recording's result. Returns the capture's own failure, S_OK when it stopped well or
// had ended already.
HRESULT CAudioRecorder::EndCaptureSide(bool finalDrain, HRESULT failure) {
  std::lock_guard<std::mutex> lock(m_drainMutex);
  HRESULT result = S_OK;
  if (m_pCaptureBuffer) {
    result = m_pCaptureBuffer->Stop();
    if (finalDrain) {
      HRESULT drained = DrainLocked(false);
      if (Failed(drained) && Succeeded(result)) result = drained;
    }
    NoteOverruns();
    m_pCaptureBuffer.reset();
    if (m_pWriter) m_pWriter->Spool().Close();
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

void CAudioRecorder::MakeLastCall(CaptureWriter& writer, bool unwritten) {
  if (!writer.ClaimLastCall()) return;
  KeepFirstFailure(writer.Failure());
  const HRESULT failure = EndResult();
  const bool lost = writer.TakeLoss() || unwritten;
  long value = Failed(failure) ? static_cast<long>(failure)
               : lost          ? static_cast<long>(E_AUDIO_DROPPED)
                               : 0;
  if (value == 0) return;
  t_lastCallOf = this;
  // What the file holds, or will hold once the write it is held in goes through.
  CallHost(writer.CommittedMs(), value);
  t_lastCallOf = nullptr;
}

long CAudioRecorder::StopRecording(const char*) {
  // From the last call, or from a callback on the host's thread (the last call of the
  // stop under way): the recording is ending already.
  if (t_lastCallOf == this || (InHostCallback() && !OnCaptureThread())) return S_OK;
  // Set first: the capture thread makes no progress call after it, only the last call.
  m_bStopRequested = true;
  HRESULT stopped = EndCaptureSide(true, S_OK);
  std::shared_ptr<CaptureWriter> writer = m_pWriter;
  if (!writer) return stopped;
  const auto start = Clock::now();
  if (OnCaptureThread()) {
    // Called from the callback: the rest is written now, and the thread makes the last
    // call when the callback returns; waiting for the thread here would wait for ever.
    m_bStoppedFromCallback = true;
    EndWriting(*writer, start);
    KeepFirstFailure(writer->Failure());
    return Failed(stopped) ? stopped : EndResult();
  }
  // The thread waits for the file (within the bound) and makes the last call. A thread
  // that has ended (on a failure, or after a stop from the callback) has ended the input
  // and made the last call already.
  if (CaptureThreadRuns()) {
    writer->EndInput(start + kStopWriteTime);
    m_hStopEvent->Set();
  }
  if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
  KeepFirstFailure(writer->Failure());
  // What the file holds; after a writer was left behind, what it holds once the write
  // that writer is held in goes through.
  m_dwLastElapsedMs = writer->CommittedMs();
  ReapWriterThread();
  m_pWriter.reset();
  m_hNotifyEvent.reset();
  m_hStopEvent.reset();
  return Failed(stopped) ? stopped : EndResult();
}
