// CaptureSpool: the memory between the capture ring and the WAV file. Whoever drains
// the ring (the recorder's capture thread, or the capture layer's filler while that
// thread is held up by the disk or the host's callback) appends to it; the capture
// thread takes the bytes out in order and writes them. The spool grows one block at a
// time, up to a bound, so a stall loses nothing until the bound is reached.
//
// Contract:
// - Reset, before the recording's threads run, sets the block size and the bound and
//   empties the spool; it frees the blocks of the last recording, and so does Free,
//   once no thread uses the spool any more.
// - Append (one producer at a time) never waits: when no block is left under the
//   bound, the bytes are dropped in whole blocks and counted as lost.
// - TakeQueued (one consumer) moves the queued blocks out without waiting; Recycle
//   hands them back.
// - Close ends the input: later Appends are ignored.
// - Every member is guarded by mutex_; Append copies the bytes outside it, into a block
//   that only the producer holds at that time.
#pragma once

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
  // when nothing is queued.
  bool TakeQueued(std::vector<Block*>* batch);
  void Recycle(std::vector<Block*>* batch);
  // Bytes dropped since the last call.
  std::uint64_t TakeLostBytes();
  std::uint32_t BlockBytes() const { return blockBytes_; }

 private:
  std::mutex mutex_;
  std::uint32_t blockBytes_ = 0;
  std::size_t maxBlocks_ = 0;
  std::vector<std::unique_ptr<Block>> owned_;  // every block made, at most maxBlocks_
  std::vector<Block*> free_;
  std::vector<Block*> queue_;
  std::uint64_t lost_ = 0;
  bool closed_ = false;
};

}  // namespace phonora
