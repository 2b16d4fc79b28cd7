// CAudioRecorder: the library's one recorder. Device side: selects a capture device
// and probes its formats. Capture side: records the selected format from that device
// into one WAV file at a time, through a looping capture buffer of 32 notify blocks.
//
// Three threads carry a recording. The capture layer's filler reads ALSA into the
// ring. The capture thread (CaptureThreadLoop) wakes on every notification: it moves the
// whole blocks the ring holds into the writer's spool, keeps the clock and calls
// m_pfnProgress with the time recorded: (ms, 1), or (ms, PN_E_AUDIO_DROPPED) on the call
// after audio was lost (blocks dropped past the spool's bound, or a gap the device
// reported after an overrun). The writer thread (CaptureWriter) alone writes the file.
// The disk therefore never holds up the calls or the clock. The callback may itself
// call StopRecording.
//
// The capture never waits on the host either: when the capture thread is held up by a
// slow callback and the ring fills up, the filler moves the ring's whole blocks into
// the spool (RescueRing) instead, a memory that grows as needed up to a bound (60 s of
// audio or 64 MiB, whichever is less).
//
// m_drainMutex guards the capture buffer, the ring offset and m_hrEnded: every drain
// (the capture thread's, the filler's rescue, the stop's final one) and the end of the
// capture side (capture stopped, buffer released, spool closed), which the stop or the
// capture thread (after a failure) performs, whichever comes first. The filler only
// tries the mutex and never waits for it. The start sets every field the thread reads
// before the thread exists.
//
// The stop ends the capture side (everything captured goes into the spool), gives the
// writer until kStopWriteTime to write it, and waits at most kStopBound in all: a writer
// still held in the kernel then is left behind (it finishes the file on its own, and the
// library stays loaded for it), and the loss is reported. A recording that fails (device
// failure, a write the disk refuses, the WAV size limit) ends by itself on the capture
// thread. Either way one last call carries a failure or a loss that no call reported
// yet, from the capture thread, before the stop returns.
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
#include "recorder/capture_writer.h"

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
  std::uint32_t GetElapsedMs() const {
    return m_pWriter ? m_pWriter->ElapsedMs() : m_dwLastElapsedMs;
  }

  // The longest the stop waits (for the disk, then for a writer held in the kernel),
  // and how long of it the writer may still write.
  static constexpr auto kStopWriteTime = std::chrono::seconds(5);
  static constexpr auto kStopBound = std::chrono::seconds(10);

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
  void CaptureThreadLoop(const std::shared_ptr<phonora::CaptureWriter>& writer,
                         std::shared_ptr<phonora::Event> notify,
                         std::shared_ptr<phonora::Event> stop);
  phonora::HRESULT DrainCapturedData();
  phonora::HRESULT DrainLocked(bool wholeBlocks);
  phonora::HRESULT EndCaptureSide(bool finalDrain, phonora::HRESULT failure);
  void RescueRing();
  void NoteOverruns();
  // Ends the writer's input and waits for the file until the bound; whether the file
  // was finished (false: the writer is left behind).
  static bool EndWriting(phonora::CaptureWriter& writer,
                         phonora::CaptureWriter::Clock::time_point start);
  // The recording's last call: its failure, else a loss no call has reported yet
  // (always a loss when `unwritten`: the writer was left behind).
  void MakeLastCall(phonora::CaptureWriter& writer, bool unwritten);
  void CallHost(std::uint32_t ms, long value);
  // Makes hr the recording's result unless an earlier failure already is.
  void KeepFirstFailure(phonora::HRESULT hr);
  phonora::HRESULT EndResult();
  bool CaptureThreadRuns() const { return m_bCaptureThreadRuns.load(); }
  bool OnCaptureThread() const;
  void ReleaseCaptureBuffer();
  // Joins the writer thread of the last recording, or leaves it behind when it is
  // still held in the kernel.
  void ReapWriterThread();

  std::shared_ptr<phonora::Event> m_hNotifyEvent;  // automatic; signalled by every position
  std::shared_ptr<phonora::Event> m_hStopEvent;    // manual; reset by the thread as it ends
  std::thread m_hCaptureThread;
  std::thread m_hWriterThread;
  std::atomic<bool> m_bCaptureThreadRuns{false};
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
  // The current recording's writer; null after a stop.
  std::shared_ptr<phonora::CaptureWriter> m_pWriter;
  std::uint32_t m_dwLastElapsedMs = 0;  // what the last recording's file held
  AudioProgressProc m_pfnProgress = nullptr;
  std::mutex m_drainMutex;
  // Set by every stop; no callback is made after it.
  std::atomic<bool> m_bStopRequested{false};
  // Capture thread only: the callback stopped the recording.
  bool m_bStoppedFromCallback = false;
  // The first failure that ended the recording, for the last callback and the stop.
  phonora::HRESULT m_hrEnded = phonora::S_OK;  // guarded by m_drainMutex
};
