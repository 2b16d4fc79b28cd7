/*
 * Buffers captured bytes between a producer and a single consumer, in fixed-size blocks that are
 * memory-mapped one at a time and recycled. Append copies into a block taken from the free list or
 * newly mapped, and queues it. TakeQueued hands the queue to the writer, which returns the blocks
 * with Recycle or Requeue. A count of blocks held caps memory at the bound; bytes past it are
 * counted as lost, and Trim unmaps idle blocks.
 */
#include "recorder/capture_spool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace phonora {

// When the mapping fails, bytes stays null and capacity 0, so the destructor unmaps nothing and
// Append treats the block as a failed allocation.
CaptureSpool::Block::Block(std::uint32_t size) {
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  bytes = static_cast<std::uint8_t*>(mapped);
  capacity = size;
}

CaptureSpool::Block::~Block() {
  if (bytes) munmap(bytes, capacity);
}

void CaptureSpool::Reset(std::uint32_t blockBytes, std::uint64_t limitBytes,
                         std::size_t wakeBlocks) {
  std::lock_guard<std::mutex> lock(mutex_);
  blockBytes_ = blockBytes;
  // The bound in whole blocks, never below one: a limit of 10584000 bytes with 22048-byte blocks
  // gives 480 blocks; a limit smaller than one block still allows one.
  maxBlocks_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, limitBytes / blockBytes));
  // Clamped so the wake threshold can always be reached within the bound.
  wakeBlocks_ = std::clamp<std::size_t>(wakeBlocks, 1, maxBlocks_);
  // Swapped with empty vectors: clear() would keep their memory.
  Batch().swap(free_);
  Batch().swap(queue_);
  held_ = 0;
  // Room for every pointer up front: taking and recycling then allocates nothing.
  free_.reserve(maxBlocks_);
  queue_.reserve(maxBlocks_);
  lost_ = 0;
  kept_ = 0;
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
    // Each pass fills one block: 50000 bytes with 22048-byte blocks go in as 22048, 22048 and
    // 5904.
    const std::uint32_t piece = std::min(bytes, blockBytes_);
    std::unique_ptr<Block> block;
    bool grow = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // After Close the rest is discarded without being counted as lost.
      if (closed_) return;
      if (!free_.empty()) {
        block = std::move(free_.back());
        free_.pop_back();
      } else if (held_ < maxBlocks_) {
        // The slot is claimed under the lock before mapping, so held_ stays within maxBlocks_
        // while the mapping happens outside it.
        grow = true;
        ++held_;
      } else {
        // No block fits under the bound: this piece is lost and the loop goes on with the next
        // one.
        lost_ += piece;
      }
    }
    if (grow) {
      block.reset(new (std::nothrow) Block(blockBytes_));
      // A failed mapping releases its claimed slot and counts the piece as lost.
      if (!block || !block->bytes) {
        block.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        --held_;
        lost_ += piece;
      }
    }
    if (block) {
      // Copied outside the lock: until it is queued, only the producer holds this block.
      std::memcpy(block->bytes, data, piece);
      block->used = piece;
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(block));  // within the reserved room
      kept_ += piece;
      if (queue_.size() >= wakeBlocks_) queued_.notify_one();
    }
    data += piece;
    bytes -= piece;
  }
}

void CaptureSpool::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  queued_.notify_all();
}

bool CaptureSpool::Closed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void CaptureSpool::WaitQueued(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate returns at once when the threshold is already met and ignores spurious wake-ups.
  queued_.wait_until(lock, until, [this] { return closed_ || queue_.size() >= wakeBlocks_; });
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
  // Inserted in front, so these older blocks still come before anything appended since they were
  // taken.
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
    // Keeps the first keepBlocks idle blocks and releases the rest.
    if (!queue_.empty() || free_.size() <= keepBlocks) return;
    for (std::size_t i = keepBlocks; i < free_.size(); ++i) idle.push_back(std::move(free_[i]));
    free_.resize(keepBlocks);
    held_ -= idle.size();
  }
  // Unmapped outside the lock: the filler may be appending meanwhile.
}

void CaptureSpool::DropQueued() {
  // Declared before the lock, so the dropped blocks are unmapped after the lock is released.
  Batch dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& block : queue_) {
    lost_ += block->used;
    // KeptBytes counts only bytes that were written or are still queued.
    kept_ -= block->used;
  }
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

std::uint64_t CaptureSpool::KeptBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_;
}

std::size_t CaptureSpool::BlocksHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

}  // namespace phonora
