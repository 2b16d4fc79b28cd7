// CAudioRecorder: the library's one recorder. Device side: selects a capture device
// and probes its formats. Capture side: records the selected format from that device
// into one WAV file at a time, through a looping capture buffer of 32 notify blocks
// drained by a capture thread.
//
// Threads: the host's thread calls every public operation; the capture thread runs
// CaptureThreadLoop, which drains, updates m_dwElapsedMs and calls m_pfnProgress, and
// may itself call StopRecording (a host that stops from its callback).
// m_drainMutex guards the capture buffer and the WAV file from the start of a
// recording to its end: every drain, the stop's final drain, and the end of a
// recording (capture stopped, file finished, buffer released), which the stop or the
// capture thread (after a failure) performs, whichever comes first. The start sets
// every field the thread reads before the thread exists; the stop clears the events
// only after the thread has ended, and joins it.
//
// A recording that fails on the capture thread (device failure, a write the disk
// refuses, the WAV size limit) is ended there at once: the file is finished with what
// it holds, the device is released, and the last callback carries the failure as its
// negative second argument.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "phonora.h"
#include "platform/alsa_capture.h"
#include "platform/event.h"
#include "platform/hresult.h"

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

 private:
  phonora::HRESULT AllocateCaptureBuffer(const WAVEFORMATEX& format);
  phonora::HRESULT SetupCaptureNotifications();
  void CaptureThreadLoop();
  phonora::HRESULT DrainCapturedData(std::uint32_t* bytesWritten);
  phonora::HRESULT DrainLocked(std::uint32_t* bytesWritten);
  phonora::HRESULT EndRecordingLocked(bool finalDrain);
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
  std::unique_ptr<CRiffWaveFile> m_pWaveFile;
  std::atomic<std::uint32_t> m_dwElapsedMs{0};
  // The selected format's bytes per second when the recording started: the thread
  // reads this, so a selection made meanwhile cannot race it.
  std::uint32_t m_dwRecordingBytesPerSec = 0;
  AudioProgressProc m_pfnProgress = nullptr;
  std::mutex m_drainMutex;
  // Set by every stop; the capture thread ends after the callback that made it.
  std::atomic<bool> m_bStopRequested{false};
  // The failure that ended the recording on the capture thread, for the stop's result.
  phonora::HRESULT m_hrEnded = phonora::S_OK;  // guarded by m_drainMutex
};
