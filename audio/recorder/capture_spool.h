// CaptureSpool: the memory between the capture and the disk. The recorder's capture
// thread appends what it drains from the capture ring; the writer thread takes it out
// in order and writes it to the WAV file. A disk or a host callback that stalls the
// writer therefore never stalls the capture: the spool grows, one block at a time, up
// to a bound, and the writer catches up afterwards.
//
// Contract:
// - Reset, before either thread runs, sets the block size and the bound and empties
//   the spool; it frees the blocks of the last recording, and so does Free, once
//   neither thread uses the spool any more.
// - Append (one producer at a time) never waits for the consumer: when no block is left
//   under the bound, the bytes are dropped in whole blocks and counted as lost.
// - TakeAll (one consumer) waits until bytes are queued or the spool is closed; it
//   returns false once the spool is closed and empty. Recycle hands the blocks back.
// - Close ends the input: later Appends are ignored, and TakeAll wakes.
// - Every member is guarded by mutex_; Append copies the bytes outside it, into a block
//   that only the producer holds at that time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace phonora {

class CaptureSpool {
 public:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t used = 0;
  };

  void Reset(std::uint32_t blockBytes, std::uint64_t limitBytes);
  // Queues `bytes` in blocks of the block size (the last one may be shorter).
  void Append(const std::uint8_t* data, std::uint32_t bytes);
  void Close();
  void Free();
  // Moves the queued blocks, oldest first, into *batch (which must be empty); false
  // when closed and nothing is queued.
  bool TakeAll(std::vector<Block*>* batch);
  void Recycle(std::vector<Block*>* batch);
  // Bytes dropped since the last call.
  std::uint64_t TakeLostBytes();
  std::uint32_t BlockBytes() const { return blockBytes_; }

 private:
  std::mutex mutex_;
  std::condition_variable queued_;
  std::uint32_t blockBytes_ = 0;
  std::size_t maxBlocks_ = 0;
  std::vector<std::unique_ptr<Block>> owned_;  // every block made, at most maxBlocks_
  std::vector<Block*> free_;
  std::vector<Block*> queue_;
  std::uint64_t lost_ = 0;
  bool closed_ = false;
};

}  // namespace phonora
