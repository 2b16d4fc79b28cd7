// CaptureSpool: the memory between the capture ring and the WAV file. Whoever drains
// the ring (the recorder's capture thread, or the capture layer's filler while that
// thread is held up by the host's callback) appends to it; the writer thread takes the
// bytes out in order and writes them. The spool grows one block at a time, up to a
// bound, so a stall loses nothing until the bound is reached, and gives the blocks of a
// stall back once the file has caught up (Trim).
//
// Blocks are mapped from the system one by one (not taken from the heap), so a freed
// block goes back to the system at once: the memory of a stall does not stay with the
// process.
//
// Contract:
// - Reset, before the recording's threads run, sets the block size and the bound and
//   empties the spool; it frees the blocks of the last recording, and so does Free,
//   once no thread uses the spool any more.
// - Append (one producer at a time) never waits: when no block is left under the
//   bound, the bytes are dropped in whole blocks and counted as lost. Once `wakeBlocks`
//   blocks are queued (and at Close), a consumer waiting in WaitQueued wakes.
// - TakeQueued (one consumer) moves the queued blocks out without waiting; Recycle
//   hands them back, Requeue returns the ones not written yet; DropQueued counts what
//   is still queued as lost and frees it.
// - Close ends the input: later Appends are ignored.
// - KeptBytes: every byte appended and not dropped since Reset (written or queued).
// - Every member is guarded by mutex_; Append copies the bytes outside it, into a block
//   that only the producer holds at that time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace phonora {

class CaptureSpool {
 public:
  struct Block {
    explicit Block(std::uint32_t capacity);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    std::uint8_t* bytes = nullptr;  // null when the system had no memory
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;
  };
  using Batch = std::vector<std::unique_ptr<Block>>;

  void Reset(std::uint32_t blockBytes, std::uint64_t limitBytes, std::size_t wakeBlocks = 1);
  // Queues `bytes` in blocks of the block size (the last one may be shorter).
  void Append(const std::uint8_t* data, std::uint32_t bytes);
  void Close();
  bool Closed();
  void Free();
  // Waits until `wakeBlocks` blocks are queued, the spool is closed or `until` has
  // passed.
  void WaitQueued(std::chrono::steady_clock::time_point until);
  // Moves the queued blocks, oldest first, into *batch (which must be empty); false
  // when nothing is queued.
  bool TakeQueued(Batch* batch);
  void Recycle(Batch* batch);
  // Puts blocks taken but not written back in front of the queue, in their order.
  void Requeue(Batch* blocks);
  std::size_t BlocksQueued();
  // When nothing is queued, frees the idle blocks beyond `keepBlocks`: the memory a
  // stall made the spool take goes back once the file has caught up.
  void Trim(std::size_t keepBlocks);
  // Counts the queued bytes as lost and frees their blocks.
  void DropQueued();
  // Bytes dropped since the last call.
  std::uint64_t TakeLostBytes();
  std::uint64_t KeptBytes();
  // Blocks the spool holds now (queued, idle or out in a batch).
  std::size_t BlocksHeld();
  std::uint32_t BlockBytes() const { return blockBytes_; }

 private:
  std::mutex mutex_;
  std::condition_variable queued_;
  std::uint32_t blockBytes_ = 0;
  std::size_t maxBlocks_ = 0;
  std::size_t wakeBlocks_ = 1;
  std::size_t held_ = 0;  // blocks made and not freed, at most maxBlocks_
  Batch free_;
  Batch queue_;
  std::uint64_t lost_ = 0;
  std::uint64_t kept_ = 0;
  bool closed_ = false;
};

}  // namespace phonora
