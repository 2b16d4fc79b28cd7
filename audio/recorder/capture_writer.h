// CaptureWriter: one recording's road to the disk: the spool the capture ring is
// drained into, the WAV file, and the time the file holds.
//
// The writer works in bounded slices (WriteSlice), so that the capture thread between
// two slices drains the ring, keeps the clock and calls the host even while the disk is
// slower than the audio. At the stop, WriteRest writes until a deadline and drops what
// is left.
//
// Ownership and threads: the recorder and its capture thread each hold the writer
// (shared), so that a capture thread blocked in the kernel by a hung disk can be left
// behind by a stop that gives up waiting: the thread then finishes the file on its own
// and touches nothing but the writer. The file, the batch and the byte count belong to
// the capture thread while it runs, to the host's thread before it starts and after it
// has ended. The owner mutex is held by the capture thread whenever it touches the
// recorder (never across a disk write); a stop that gives up takes it to set
// Abandoned, after which the thread no longer touches the recorder. ElapsedMs, Running
// and the loss notes may be read from any thread.
#pragma once

#include <atomic>
#include <chrono>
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

  // Writes the queued blocks, oldest first, until none is left or `until` has passed
  // (checked after every block); then updates the elapsed time and, after the first
  // sample bytes and then about once a second, the header. Gives idle spool memory back
  // once the file has caught up. The first failure of the file.
  HRESULT WriteSlice(Clock::time_point until);
  // At the end: writes until the spool is empty or `deadline` has passed; what is left
  // then is dropped and noted as a loss.
  HRESULT WriteRest(Clock::time_point deadline);
  // Finishes and closes the file; the elapsed time becomes what it finally holds.
  // S_OK, E_WRITE_FAILED (the last bytes found no room) or E_FAIL.
  HRESULT Finish();
  bool FileOpen() const { return file_ != nullptr; }

  std::uint32_t ElapsedMs() const { return elapsedMs_.load(); }

  // Losses not reported yet: bytes the spool dropped, or a gap the device reported.
  void NoteLoss() { lossNoted_ = true; }
  bool TakeLoss();

  // The stop's deadline for the last writes; set before the stop event is signalled.
  void SetStopDeadline(Clock::time_point deadline) {
    stopDeadline_.store(deadline.time_since_epoch().count(), std::memory_order_release);
  }
  Clock::time_point StopDeadline() const {
    return Clock::time_point(Clock::duration(stopDeadline_.load(std::memory_order_acquire)));
  }

  std::mutex& OwnerMutex() { return ownerMutex_; }
  // Both under the owner mutex.
  void Abandon() { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }
  // The recording's last call (a failure or a loss) is made once: the first to claim
  // it makes it.
  bool ClaimLastCall() { return !lastCallClaimed_.exchange(true); }

  // Set by the recorder before the capture thread starts; cleared by the thread after
  // its last access to anything.
  std::atomic<bool> running{false};

 private:
  void Account();

  std::unique_ptr<CRiffWaveFile> file_;
  CaptureSpool spool_;
  CaptureSpool::Batch batch_;
  std::uint64_t bytesWritten_ = 0;
  std::uint64_t bytesInHeader_ = 0;
  std::uint32_t bytesPerSecond_ = 1;
  Clock::time_point lastHeaderUpdate_;
  std::atomic<Clock::rep> stopDeadline_{0};
  std::atomic<std::uint32_t> elapsedMs_{0};
  std::atomic<bool> lossNoted_{false};
  std::atomic<bool> lastCallClaimed_{false};
  std::mutex ownerMutex_;
  bool abandoned_ = false;  // guarded by ownerMutex_
};

}  // namespace phonora
