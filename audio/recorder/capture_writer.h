// CaptureWriter: one recording's road to the disk: the spool the capture ring is
// drained into, the writer thread that empties it into the WAV file, and the time the
// recording holds.
//
// The writer thread is the only one that waits on the disk: the capture thread (which
// drains the ring and calls the host) and the filler never do, so neither the host's
// calls nor the clock stop while a write is slow or held in the kernel; the audio waits
// in the spool meanwhile, up to its bound, past which it is dropped and reported. The
// thread wakes about twice a second (once half a second of blocks is queued), writes
// what is queued in a few vectored writes and brings the header up to date.
//
// EndInput closes the spool and gives the thread a deadline: it writes what is queued
// until then, drops the rest (a loss), finishes the file and ends. A thread held in
// the kernel past the recorder's bound is left behind: it finishes the file on its own
// once the write returns and touches nothing but this writer, which it owns together
// with the recorder (shared).
//
// ElapsedMs: while recording, the audio kept for the file (written, or waiting in the
// spool); once the file is finished, exactly what it holds. CommittedMs: what the file
// holds once the write in progress (if any) has gone through. Both from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "phonora.h"
#include "platform/hresult.h"
#include "recorder/capture_spool.h"

class CRiffWaveFile;

namespace phonora {

class CaptureWriter {
 public:
  using Clock = std::chrono::steady_clock;

  CaptureWriter();
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  // Creates the WAV file (its header already states valid sizes) and sizes the spool.
  // S_OK, E_OUTOFMEMORY, or E_FAIL when the file cannot be created.
  HRESULT Open(const char* path, const WAVEFORMATEX& format, std::uint32_t blockBytes,
               std::uint64_t spoolLimit);
  CaptureSpool& Spool() { return spool_; }

  // The writer thread's body: returns once the file is finished.
  void Run();
  // Ends the input (the first call counts): the queued audio is written until
  // `deadline`, the rest dropped; the file is then finished. Any thread.
  void EndInput(Clock::time_point deadline);
  // Waits until the file is finished or `until` has passed; whether it is finished.
  bool WaitFinished(Clock::time_point until);
  bool Finished() const { return finished_.load(); }
  // Finishes the file with what reached it, dropping what is still queued (a loss):
  // the writer thread's end, or the caller's when no writer thread ran.
  void Finish();
  // The first failure of the file: E_WRITE_FAILED, E_FILE_TOO_LARGE or E_FAIL; S_OK.
  HRESULT Failure() const { return failure_.load(); }

  std::uint32_t ElapsedMs();
  std::uint32_t CommittedMs() const { return ToMs(committed_.load()); }

  // Losses not reported yet: bytes the spool dropped, or a gap the device reported.
  void NoteLoss() { lossNoted_ = true; }
  bool TakeLoss();
  // The recording's last call (a failure or a loss) is made once: the first to claim
  // it makes it.
  bool ClaimLastCall() { return !lastCallClaimed_.exchange(true); }

 private:
  HRESULT WriteQueued();
  HRESULT RefreshHeaderIfDue(bool now);
  bool PastDeadline() const;
  std::uint32_t ToMs(std::uint64_t bytes) const {
    return static_cast<std::uint32_t>(bytes * 1000 / bytesPerSecond_);
  }

  // The file and the bytes written belong to the writer thread (to the thread that
  // finishes the file when none runs).
  std::unique_ptr<CRiffWaveFile> file_;
  CaptureSpool spool_;
  CaptureSpool::Batch batch_;
  std::uint64_t bytesWritten_ = 0;
  std::uint64_t bytesInHeader_ = 0;
  Clock::time_point lastHeaderUpdate_;
  std::uint32_t bytesPerSecond_ = 1;
  std::atomic<std::uint64_t> committed_{0};
  std::atomic<HRESULT> failure_{S_OK};
  std::atomic<bool> endClaimed_{false};
  std::atomic<bool> inputEnded_{false};
  std::atomic<Clock::rep> deadline_{0};
  std::atomic<bool> lossNoted_{false};
  std::atomic<bool> lastCallClaimed_{false};
  std::mutex finishedMutex_;
  std::condition_variable finishedChanged_;
  std::atomic<bool> finished_{false};
};

}  // namespace phonora
