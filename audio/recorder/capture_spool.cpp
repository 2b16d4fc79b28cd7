#include "recorder/capture_spool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace phonora {

void CaptureSpool::Reset(std::uint32_t blockBytes, std::uint64_t limitBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  blockBytes_ = blockBytes;
  maxBlocks_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, limitBytes / blockBytes));
  // Swapped with empty vectors: clear() would keep their memory.
  decltype(free_)().swap(free_);
  decltype(queue_)().swap(queue_);
  decltype(owned_)().swap(owned_);
  // Room for every pointer up front: taking and recycling then allocates nothing.
  owned_.reserve(maxBlocks_);
  free_.reserve(maxBlocks_);
  queue_.reserve(maxBlocks_);
  lost_ = 0;
  closed_ = false;
}

void CaptureSpool::Free() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Swapped with empty vectors: clear() would keep their memory.
  decltype(free_)().swap(free_);
  decltype(queue_)().swap(queue_);
  decltype(owned_)().swap(owned_);
}

void CaptureSpool::Append(const std::uint8_t* data, std::uint32_t bytes) {
  while (bytes > 0) {
    const std::uint32_t piece = std::min(bytes, blockBytes_);
    Block* block = nullptr;
    bool grow = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return;
      if (!free_.empty()) {
        block = free_.back();
        free_.pop_back();
      } else if (owned_.size() < maxBlocks_) {
        grow = true;
      } else {
        lost_ += piece;
      }
    }
    if (grow) {
      auto made = std::make_unique<Block>();
      made->bytes.reset(new (std::nothrow) std::uint8_t[blockBytes_]);
      std::lock_guard<std::mutex> lock(mutex_);
      if (made->bytes) {
        block = made.get();
        owned_.push_back(std::move(made));  // within the reserved room
      } else {
        lost_ += piece;
      }
    }
    if (block) {
      std::memcpy(block->bytes.get(), data, piece);
      block->used = piece;
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(block);
    }
    data += piece;
    bytes -= piece;
  }
}

void CaptureSpool::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

bool CaptureSpool::TakeQueued(std::vector<Block*>* batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return false;
  batch->assign(queue_.begin(), queue_.end());  // allocates only while the batch grows
  queue_.clear();
  return true;
}

void CaptureSpool::Recycle(std::vector<Block*>* batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  free_.insert(free_.end(), batch->begin(), batch->end());
  batch->clear();
}

std::uint64_t CaptureSpool::TakeLostBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint64_t lost = lost_;
  lost_ = 0;
  return lost;
}

}  // namespace phonora
