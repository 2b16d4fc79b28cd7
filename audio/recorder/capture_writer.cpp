#include "recorder/capture_writer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "wave/riff_wave_file.h"

namespace phonora {
namespace {

// Half a second of audio (blocks are about 1/8 s) wakes the writer, and it looks anyway
// after a second: the header then follows the file within about a second.
constexpr std::size_t kWakeBlocks = 4;
constexpr auto kLongestSleep = std::chrono::seconds(1);
// Each wake-up's writes end with a header refresh; so does every half second of a long
// catch-up.
constexpr auto kHeaderUpdateInterval = std::chrono::milliseconds(500);
// Blocks per vectored write: about a second of audio, so that the stop's deadline is
// looked at about once a second of audio also on a slow disk.
constexpr std::size_t kBlocksPerWrite = 8;
// Idle blocks kept once the file has caught up (about a second of audio): enough for
// the usual burst between two writes, while a stall's high-water mark goes back.
constexpr std::size_t kIdleBlocksKept = 8;

}  // namespace

CaptureWriter::CaptureWriter() = default;
CaptureWriter::~CaptureWriter() = default;

HRESULT CaptureWriter::Open(const char* path, const WAVEFORMATEX& format, std::uint32_t blockBytes,
                            std::uint64_t spoolLimit) {
  file_.reset(new (std::nothrow) CRiffWaveFile());
  if (!file_) return E_OUTOFMEMORY;
  if (Failed(file_->Open(path, &format, CRiffWaveFile::kModeWrite))) {
    file_.reset();
    return E_FAIL;
  }
  bytesPerSecond_ = format.nAvgBytesPerSec;
  spool_.Reset(blockBytes, spoolLimit, kWakeBlocks);
  return S_OK;
}

void CaptureWriter::EndInput(Clock::time_point deadline) {
  if (endClaimed_.exchange(true)) return;
  // The deadline before the mark: whoever sees the mark sees the deadline.
  deadline_.store(deadline.time_since_epoch().count());
  inputEnded_.store(true);
  spool_.Close();  // wakes the writer
}

bool CaptureWriter::PastDeadline() const {
  return inputEnded_.load() && Clock::now() >= Clock::time_point(Clock::duration(deadline_.load()));
}

std::uint32_t CaptureWriter::ElapsedMs() {
  return finished_.load() ? CommittedMs() : ToMs(spool_.KeptBytes());
}

void CaptureWriter::Run() {
  while (Succeeded(failure_.load())) {
    spool_.WaitQueued(Clock::now() + kLongestSleep);
    const bool ending = spool_.Closed();
    HRESULT hr = WriteQueued();
    if (Succeeded(hr)) hr = RefreshHeaderIfDue(true);
    if (Failed(hr)) {
      failure_.store(hr);
      break;
    }
    if (ending && (spool_.BlocksQueued() == 0 || PastDeadline())) break;
    spool_.Trim(kIdleBlocksKept);
  }
  Finish();
}

// Writes the queued blocks, oldest first, a few at a time, until none is left or the
// stop's deadline has passed; the first failure.
HRESULT CaptureWriter::WriteQueued() {
  const std::uint8_t* parts[kBlocksPerWrite];
  std::uint32_t sizes[kBlocksPerWrite];
  while (!PastDeadline() && spool_.TakeQueued(&batch_)) {
    HRESULT hr = S_OK;
    std::size_t done = 0;
    while (done < batch_.size() && Succeeded(hr) && !PastDeadline()) {
      const std::size_t count = std::min(kBlocksPerWrite, batch_.size() - done);
      std::uint64_t asked = 0;
      for (std::size_t i = 0; i < count; ++i) {
        parts[i] = batch_[done + i]->bytes;
        sizes[i] = batch_[done + i]->used;
        asked += sizes[i];
      }
      committed_.store(bytesWritten_ + asked);
      std::uint32_t written = 0;
      hr = file_->WriteParts(parts, sizes, static_cast<int>(count), &written);
      bytesWritten_ += written;
      committed_.store(bytesWritten_);
      done += count;
      if (Succeeded(hr)) hr = RefreshHeaderIfDue(false);
    }
    if (Succeeded(hr) && done < batch_.size()) {
      // The deadline came: what was not written goes back to the front of the queue.
      CaptureSpool::Batch rest(std::make_move_iterator(batch_.begin() + static_cast<long>(done)),
                               std::make_move_iterator(batch_.end()));
      batch_.resize(done);
      spool_.Requeue(&rest);
    }
    spool_.Recycle(&batch_);
    if (Failed(hr)) return hr;
  }
  return S_OK;
}

// The header's sizes follow the bytes written, at most every kHeaderUpdateInterval
// (unless `now`).
HRESULT CaptureWriter::RefreshHeaderIfDue(bool now) {
  const auto at = Clock::now();
  if (bytesWritten_ == bytesInHeader_ || (!now && at - lastHeaderUpdate_ < kHeaderUpdateInterval))
    return S_OK;
  lastHeaderUpdate_ = at;
  HRESULT hr = file_->UpdateHeader();
  if (Succeeded(hr)) bytesInHeader_ = bytesWritten_;
  return hr;
}

void CaptureWriter::Finish() {
  spool_.Close();
  if (spool_.BlocksQueued() != 0) {
    spool_.DropQueued();
    NoteLoss();
  }
  HRESULT closed = file_->Close();
  if (Succeeded(closed) || closed == E_WRITE_FAILED) bytesWritten_ = file_->DataSize();
  if (Failed(closed) && Succeeded(failure_.load())) failure_.store(closed);
  file_.reset();
  committed_.store(bytesWritten_);
  spool_.Free();
  CaptureSpool::Batch().swap(batch_);
  {
    std::lock_guard<std::mutex> lock(finishedMutex_);
    finished_.store(true);
  }
  finishedChanged_.notify_all();
}

bool CaptureWriter::WaitFinished(Clock::time_point until) {
  std::unique_lock<std::mutex> lock(finishedMutex_);
  return finishedChanged_.wait_until(lock, until, [this] { return finished_.load(); });
}

bool CaptureWriter::TakeLoss() {
  bool spoolLost = spool_.TakeLostBytes() != 0;
  return lossNoted_.exchange(false) || spoolLost;
}

}  // namespace phonora
