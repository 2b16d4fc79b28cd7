// A small buffered RIFF file of our own, shaped like the multimedia file calls the WAV
// writer is built on: open/close, write, vectored write, seek, chunk descend/ascend,
// and direct access to the I/O buffer (GetInfo, Advance, SetInfo) for a caller that
// stores small writes straight into it.
//
// RiffWrite and RiffWriteParts go to the file at once, so a file that cannot be
// written fails at its first header. The I/O buffer holds only bytes given through the
// buffer-access calls; every other call first writes it out.
// One thread at a time per file.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace phonora {

using FourCC = std::uint32_t;
constexpr FourCC MakeFourCC(const char (&s)[5]) {
  return static_cast<FourCC>(static_cast<unsigned char>(s[0])) |
         static_cast<FourCC>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<FourCC>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<FourCC>(static_cast<unsigned char>(s[3])) << 24;
}

// Results: 0 success, else a nonzero error.
using RiffResult = int;
inline constexpr RiffResult RIFF_OK = 0;
inline constexpr RiffResult RIFF_ERR_WRITE = 1;
inline constexpr RiffResult RIFF_ERR_READ = 2;
inline constexpr RiffResult RIFF_ERR_NOT_FOUND = 3;
inline constexpr RiffResult RIFF_ERR_INVALID = 4;

inline constexpr std::size_t kRiffBufferSize = 8192;

// Open flags.
inline constexpr std::uint32_t RIFF_READ = 0x0;
inline constexpr std::uint32_t RIFF_READWRITE = 0x2;
inline constexpr std::uint32_t RIFF_CREATE = 0x1000;  // create, or truncate to 0
inline constexpr std::uint32_t RIFF_ALLOCBUF = 0x10000;

// Chunk flags.
inline constexpr std::uint32_t RIFF_FINDCHUNK = 0x10;    // Descend: look for ck.ckid
inline constexpr std::uint32_t RIFF_DIRTY = 0x10000000;  // chunk size / buffer changed
inline constexpr std::uint32_t RIFF_WRITE = 0x1;         // Advance: write the buffer out

struct RiffChunk {
  FourCC ckid = 0;
  std::uint32_t cksize = 0;
  FourCC fccType = 0;              // form type of a "RIFF" or "LIST" chunk
  std::uint32_t dwDataOffset = 0;  // file offset of the chunk's data
  std::uint32_t dwFlags = 0;
};

// State of the I/O buffer while its owner stores bytes into it directly.
struct RiffBufferInfo {
  std::uint32_t dwFlags = 0;  // RIFF_DIRTY when bytes were stored
  std::uint8_t* pchBuffer = nullptr;
  std::uint8_t* pchNext = nullptr;      // next byte to store
  std::uint8_t* pchEndWrite = nullptr;  // end of the storable part
};

class RiffFile;

// Stores `v` at p[0..3], least significant byte first.
void PutLE32(std::uint8_t* p, std::uint32_t v);

// Null when the file cannot be opened (created, with RIFF_CREATE).
RiffFile* RiffOpen(const char* path, std::uint32_t flags);
// Writes the buffer out and closes; the file is gone either way.
RiffResult RiffClose(RiffFile* file);
// Bytes written, or -1.
long RiffWrite(RiffFile* file, const void* data, long bytes);
// Writes the parts one after the other at the position, as few system calls as it
// takes (the I/O buffer is written out first). Returns the bytes that reached the file
// and moves the position past them; *failed tells whether a write failed before all
// did.
std::uint64_t RiffWriteParts(RiffFile* file, const iovec* parts, int count, bool* failed);
// Bytes read (fewer at the end of the file), or -1.
long RiffRead(RiffFile* file, void* data, long bytes);
// New position, or -1. Origin as lseek.
long RiffSeek(RiffFile* file, long offset, int origin);
RiffResult RiffDescend(RiffFile* file, RiffChunk* chunk, const RiffChunk* parent,
                       std::uint32_t flags);
// Leaves a chunk: a created one gets its true size written back and a zero pad byte
// when that size is odd; the position moves to the end of the chunk.
RiffResult RiffAscend(RiffFile* file, RiffChunk* chunk, std::uint32_t flags);
RiffResult RiffGetInfo(RiffFile* file, RiffBufferInfo* info);
RiffResult RiffSetInfo(RiffFile* file, const RiffBufferInfo* info);
// With RIFF_WRITE: writes the stored bytes out and makes the whole buffer storable
// again. On failure the buffer and *info are left as they were.
RiffResult RiffAdvance(RiffFile* file, RiffBufferInfo* info, std::uint32_t flags);
// Drops the bytes stored in the I/O buffer that have not reached the file (after a
// failed write-out) and makes *info describe the empty buffer.
RiffResult RiffDiscardBuffer(RiffFile* file, RiffBufferInfo* info);
// Cuts the file to `length` bytes (needs no new space on the disk) and moves the
// position there; the I/O buffer must be empty.
RiffResult RiffTruncate(RiffFile* file, std::uint64_t length);
// The position: where the next byte goes (the I/O buffer's first byte when it holds any).
std::uint64_t RiffTell(const RiffFile* file);

}  // namespace phonora
