#include "recorder/capture_spool.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace phonora {

void CaptureSpool::Reset(std::uint32_t blockBytes, std::uint64_t limitBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  blockBytes_ = blockBytes;
  maxBlocks_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, limitBytes / blockBytes));
  // Swapped with empty vectors: clear() would keep their memory.
  Batch().swap(free_);
  Batch().swap(queue_);
  held_ = 0;
  // Room for every pointer up front: taking and recycling then allocates nothing.
  free_.reserve(maxBlocks_);
  queue_.reserve(maxBlocks_);
  lost_ = 0;
  closed_ = false;
}

void CaptureSpool::Free() {
  std::lock_guard<std::mutex> lock(mutex_);
  Batch().swap(free_);
  Batch().swap(queue_);
  held_ = 0;
}

void CaptureSpool::Append(const std::uint8_t* data, std::uint32_t bytes) {
  while (bytes > 0) {
    const std::uint32_t piece = std::min(bytes, blockBytes_);
    std::unique_ptr<Block> block;
    bool grow = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return;
      if (!free_.empty()) {
        block = std::move(free_.back());
        free_.pop_back();
      } else if (held_ < maxBlocks_) {
        grow = true;
        ++held_;
      } else {
        lost_ += piece;
      }
    }
    if (grow) {
      block.reset(new (std::nothrow) Block);
      if (block) block->bytes.reset(new (std::nothrow) std::uint8_t[blockBytes_]);
      if (!block || !block->bytes) {
        block.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        --held_;
        lost_ += piece;
      }
    }
    if (block) {
      std::memcpy(block->bytes.get(), data, piece);
      block->used = piece;
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(block));  // within the reserved room
    }
    data += piece;
    bytes -= piece;
  }
}

void CaptureSpool::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

bool CaptureSpool::TakeQueued(Batch* batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return false;
  batch->swap(queue_);
  // The queue takes the batch's room in exchange; from the second take on that is
  // already the full room, so this allocates once per recording at most.
  queue_.reserve(maxBlocks_);
  return true;
}

void CaptureSpool::Recycle(Batch* batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& block : *batch) free_.push_back(std::move(block));
  batch->clear();
}

void CaptureSpool::Requeue(Batch* blocks) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.insert(queue_.begin(), std::make_move_iterator(blocks->begin()),
                std::make_move_iterator(blocks->end()));
  blocks->clear();
}

std::size_t CaptureSpool::BlocksQueued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void CaptureSpool::Trim(std::size_t keepBlocks) {
  Batch idle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty() || free_.size() <= keepBlocks) return;
    for (std::size_t i = keepBlocks; i < free_.size(); ++i) idle.push_back(std::move(free_[i]));
    free_.resize(keepBlocks);
    held_ -= idle.size();
  }
  // Freed outside the lock: the filler may be appending meanwhile.
}

void CaptureSpool::DropQueued() {
  Batch dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& block : queue_) lost_ += block->used;
  held_ -= queue_.size();
  dropped.swap(queue_);
  queue_.reserve(maxBlocks_);
}

std::uint64_t CaptureSpool::TakeLostBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint64_t lost = lost_;
  lost_ = 0;
  return lost;
}

std::size_t CaptureSpool::BlocksHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

}  // namespace phonora
