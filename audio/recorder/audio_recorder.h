// CAudioRecorder: the library's one recorder. Device side: selects a capture device
// and probes its formats. Capture side: records the selected format from that device
// into one WAV file at a time, through a looping capture buffer of 32 notify blocks.
//
// The capture thread (CaptureThreadLoop) wakes on every notification: it moves the
// whole blocks the ring holds into the spool, writes the spool to the WAV file, keeps
// the elapsed time (the bytes the file holds, as milliseconds), brings the file's header
// up to date about once a second and calls m_pfnProgress: (ms, 1), or (ms,
// PN_E_AUDIO_DROPPED) on the call after blocks were dropped. The callback may itself
// call StopRecording.
//
// The capture never waits on the disk or the host: when the capture thread is held up
// (a stalled write, a slow callback) and the ring fills up, the capture layer's filler
// thread moves the ring's whole blocks into the spool (RescueRing) instead, a memory
// that grows as needed up to a bound (60 s of audio or 64 MiB, whichever is less), and
// the file catches up afterwards. Past the bound, whole blocks are dropped.
//
// m_drainMutex guards the capture buffer, the ring offset and m_hrEnded: every drain
// (the capture thread's, the filler's rescue, the stop's final one) and the end of the
// capture side (capture stopped, buffer released, spool closed), which the stop or the
// capture thread (after a failure) performs, whichever comes first. The filler only
// tries the mutex and never waits for it. The WAV file, the byte count and the write
// batch belong to the capture thread while it runs, and to the host's thread before it
// starts and after it has ended. The start sets every field the thread reads before the
// thread exists; the stop sets the stop event, on which the thread writes what the
// spool still holds, finishes the file and ends.
//
// A recording that fails (device failure, a write the disk refuses, the WAV size
// limit) ends by itself on the capture thread: the device is released, the file is
// finished with what it holds, and the last callback carries the failure as its
// negative second argument.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "phonora.h"
#include "platform/alsa_capture.h"
#include "platform/event.h"
#include "platform/hresult.h"
#include "recorder/capture_spool.h"

class CRiffWaveFile;

class CAudioRecorder {
 public:
  static constexpr int kNotifyBlocks = 32;

  CAudioRecorder();
  virtual ~CAudioRecorder();
  CAudioRecorder(const CAudioRecorder&) = delete;
  CAudioRecorder& operator=(const CAudioRecorder&) = delete;

  // Device side.
  static int EnumerateCaptureDevices();
  phonora::HRESULT OpenCaptureDevice(const char* deviceName);
  phonora::HRESULT ProbeCaptureFormats();
  int FormatCount() const { return m_nFormatCount; }
  int CopyWorkingFormats(WAVEFORMATEX* formats) const;
  long SetCaptureFormat(const WAVEFORMATEX* format);

  // Capture side.
  int StartRecording(const char* path, AudioProgressProc progress);
  long StopRecording(const char* ignored);
  std::uint32_t GetElapsedMs() const { return m_dwElapsedMs.load(); }

  // Sizes of the current or last recording (for tests and the elapsed time).
  std::uint32_t NotifySize() const { return m_dwNotifySize; }
  std::uint32_t CaptureBufferSize() const { return m_dwCaptureBufferSize; }
  // The spool's bound for a format: 60 s of audio or 64 MiB, whichever is less.
  static std::uint64_t SpoolLimitFor(const WAVEFORMATEX& format);
  // Tests: lowers the bound of recordings started from now on (0: back to the rule).
  static void LimitSpoolForTesting(std::uint64_t bytes);

 private:
  phonora::HRESULT AllocateCaptureBuffer(const WAVEFORMATEX& format);
  phonora::HRESULT SetupCaptureNotifications();
  void CaptureThreadLoop();
  phonora::HRESULT DrainCapturedData();
  phonora::HRESULT DrainLocked(bool wholeBlocks);
  phonora::HRESULT EndCaptureSide(bool finalDrain, phonora::HRESULT failure);
  void RescueRing();
  phonora::HRESULT WriteSpool();
  void FinishFile();
  void WriteRestAndFinish();
  // Makes hr the recording's result unless an earlier failure already is.
  void KeepFirstFailure(phonora::HRESULT hr);
  phonora::HRESULT EndResult();
  bool CaptureThreadRuns() const { return m_threadRunning.load(); }
  bool OnCaptureThread() const;
  void ReleaseCaptureBuffer();

  std::shared_ptr<phonora::Event> m_hNotifyEvent;  // automatic; signalled by every position
  std::shared_ptr<phonora::Event> m_hStopEvent;    // manual; reset by the thread as it ends
  std::thread m_hCaptureThread;
  std::atomic<bool> m_threadRunning{false};  // cleared by the thread after its last access
  int m_nFormatCount = 0;
  WAVEFORMATEX m_aFormats[PN_PROBE_FORMAT_COUNT] = {};
  std::unique_ptr<phonora::CaptureDevice> m_pCapture;
  std::unique_ptr<phonora::CaptureBuffer> m_pCaptureBuffer;
  WAVEFORMATEX m_wfxSelected = {};
  phonora::PositionNotify m_aPosNotify[kNotifyBlocks] = {};
  std::uint32_t m_dwCaptureBufferSize = 0;
  std::uint32_t m_dwNextCaptureOffset = 0;  // guarded by m_drainMutex while recording
  std::uint32_t m_dwNotifySize = 0;
  std::uint32_t m_dwFrameBytes = 0;  // of the recording format; the final drain's unit
  phonora::CaptureSpool m_spool;
  std::unique_ptr<CRiffWaveFile> m_pWaveFile;
  std::uint64_t m_qwBytesWritten = 0;  // sample bytes the file took in this recording
  std::vector<phonora::CaptureSpool::Block*> m_writeBatch;
  std::chrono::steady_clock::time_point m_lastHeaderUpdate;
  std::atomic<std::uint32_t> m_dwElapsedMs{0};
  // The selected format's bytes per second when the recording started: the thread
  // reads this, so a selection made meanwhile cannot race it.
  std::uint32_t m_dwRecordingBytesPerSec = 0;
  AudioProgressProc m_pfnProgress = nullptr;
  std::mutex m_drainMutex;
  // Set by every stop; no callback is made after it.
  std::atomic<bool> m_bStopRequested{false};
  // The first failure that ended the recording, for the last callback and the stop.
  phonora::HRESULT m_hrEnded = phonora::S_OK;  // guarded by m_drainMutex
};
