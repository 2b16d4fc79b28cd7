#include "recorder/capture_writer.h"

#include <new>

#include "wave/riff_wave_file.h"

namespace phonora {
namespace {

// The header is never more than about a second behind the samples: a file whose
// process dies reads to within that of its end.
constexpr auto kHeaderUpdateInterval = std::chrono::milliseconds(750);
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
  spool_.Reset(blockBytes, spoolLimit);
  return S_OK;
}

void CaptureWriter::Account() {
  elapsedMs_ = static_cast<std::uint32_t>(bytesWritten_ * 1000 / bytesPerSecond_);
}

HRESULT CaptureWriter::WriteSlice(Clock::time_point until) {
  if (!file_) return S_OK;
  HRESULT hr = S_OK;
  bool more = true;
  while (Succeeded(hr) && more && spool_.TakeQueued(&batch_)) {
    std::size_t done = 0;
    for (; done < batch_.size(); ++done) {
      std::uint32_t written = 0;
      hr = file_->Write(batch_[done]->used, batch_[done]->bytes.get(), &written);
      bytesWritten_ += written;
      if (Failed(hr)) break;
      if (Clock::now() >= until) {
        more = false;
        ++done;
        break;
      }
    }
    if (Succeeded(hr) && done < batch_.size()) {
      // The slice is over: what was not written goes back to the front of the queue.
      CaptureSpool::Batch rest(std::make_move_iterator(batch_.begin() + static_cast<long>(done)),
                               std::make_move_iterator(batch_.end()));
      batch_.resize(done);
      spool_.Requeue(&rest);
    }
    spool_.Recycle(&batch_);
  }
  Account();
  if (Failed(hr)) return hr;
  const auto now = Clock::now();
  if (bytesWritten_ != bytesInHeader_ &&
      (bytesInHeader_ == 0 || now - lastHeaderUpdate_ >= kHeaderUpdateInterval)) {
    lastHeaderUpdate_ = now;
    hr = file_->UpdateHeader();
    if (Succeeded(hr)) bytesInHeader_ = bytesWritten_;
  }
  spool_.Trim(kIdleBlocksKept);
  return hr;
}

HRESULT CaptureWriter::WriteRest(Clock::time_point deadline) {
  HRESULT hr = S_OK;
  while (Succeeded(hr) && Clock::now() < deadline) {
    hr = WriteSlice(deadline);
    if (spool_.BlocksQueued() == 0) break;
  }
  if (spool_.BlocksQueued() != 0) {
    spool_.DropQueued();
    NoteLoss();
  }
  return hr;
}

HRESULT CaptureWriter::Finish() {
  if (!file_) return S_OK;
  HRESULT closed = file_->Close();
  if (Succeeded(closed) || closed == E_WRITE_FAILED) bytesWritten_ = file_->DataSize();
  Account();
  file_.reset();
  spool_.Free();
  CaptureSpool::Batch().swap(batch_);
  return closed;
}

bool CaptureWriter::TakeLoss() {
  bool spoolLost = spool_.TakeLostBytes() != 0;
  return lossNoted_.exchange(false) || spoolLost;
}

}  // namespace phonora
