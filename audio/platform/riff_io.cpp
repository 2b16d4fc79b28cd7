// RIFF file I/O over POSIX descriptors.
#include "platform/riff_io.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstring>
#include <new>

namespace phonora {
namespace {

// Linux takes at most this many parts in one vectored write.
constexpr std::size_t kMostPartsPerCall = 1024;

}  // namespace

// The descriptor, the I/O buffer and a position that the calls keep themselves and pass as the
// offset to pread and pwrite, so the descriptor's own offset plays no part.
class RiffFile {
 public:
  RiffFile(int fd, std::unique_ptr<std::uint8_t[]> buffer) : fd_(fd), buffer_(std::move(buffer)) {}

  // Writes on after short writes until every byte is at `offset`. EINTR is retried, and an error
  // or a write of 0 bytes returns false, because a write that makes no progress would loop
  // forever.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) {
    auto* p = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
      ssize_t n = pwrite(fd_, p, bytes, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      offset += static_cast<std::uint64_t>(n);
      bytes -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Returns the count read, which is short only when the file ends. An error other than EINTR
  // returns -1, even when some bytes were already read.
  long ReadAt(std::uint64_t offset, void* data, std::size_t bytes) {
    auto* p = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < bytes) {
      ssize_t n = pread(fd_, p + done, bytes - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
  }

  // Writes the stored bytes of the I/O buffer where they belong.
  bool Flush() {
    if (stored_ == 0) return true;
    // On failure stored_ and pos_ stay unchanged, so a later call tries the same bytes again
    // unless RiffDiscardBuffer drops them.
    if (!WriteAt(pos_, buffer_.get(), stored_)) return false;
    // With pos_ 100 and 20 bytes stored, the position becomes 120.
    pos_ += stored_;
    stored_ = 0;
    return true;
  }

  int fd_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t pos_ = 0;   // file offset of the buffer's first byte: the position
  std::size_t stored_ = 0;  // bytes stored in the buffer, not yet in the file
};

void PutLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {

// p[3] is widened before the shift by 24, because as a promoted int a byte of 0x80 or more would
// overflow.
std::uint32_t GetLE32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Only these chunks carry a four-byte form type after their header, which RiffDescend reads into
// fccType.
bool IsContainer(FourCC id) { return id == MakeFourCC("RIFF") || id == MakeFourCC("LIST"); }

}  // namespace

// RIFF_CREATE overrides the read/write choice and truncates an existing file. The buffer is
// allocated first, so a failed allocation leaves no descriptor behind.
RiffFile* RiffOpen(const char* path, std::uint32_t flags) {
  if (!path) return nullptr;
  int mode = (flags & RIFF_READWRITE) ? O_RDWR : O_RDONLY;
  if (flags & RIFF_CREATE) mode = O_RDWR | O_CREAT | O_TRUNC;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kRiffBufferSize]);
  if (!buffer) return nullptr;
  int fd;
  do {
    fd = open(path, mode | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  auto* file = new (std::nothrow) RiffFile(fd, std::move(buffer));
  // The buffer was moved into the failed allocation and freed with it; only the descriptor needs
  // closing here.
  if (!file) close(fd);
  return file;
}

// The handle is deleted whatever the flush and the close report, so it must not be used after any
// result.
RiffResult RiffClose(RiffFile* file) {
  if (!file) return RIFF_ERR_INVALID;
  bool ok = file->Flush();
  // close is not retried: the descriptor is gone whatever it reports.
  if (close(file->fd_) != 0) ok = false;
  delete file;
  return ok ? RIFF_OK : RIFF_ERR_WRITE;
}

long RiffWrite(RiffFile* file, const void* data, long bytes) {
  // The flush comes first so that bytes stored through the buffer land before these ones. The data
  // goes straight to the file and skips the buffer.
  if (!file || bytes < 0 || (bytes > 0 && !data) || !file->Flush()) return -1;
  if (!file->WriteAt(file->pos_, data, static_cast<std::size_t>(bytes))) return -1;
  file->pos_ += static_cast<std::uint64_t>(bytes);
  return bytes;
}

std::uint64_t RiffWriteParts(RiffFile* file, const iovec* parts, int count, bool* failed) {
  *failed = true;
  if (!file || count < 0 || (count > 0 && !parts) || !file->Flush()) return 0;
  // A copy, because the loop advances the base and length of a part written only in part, and the
  // caller's array is const.
  std::vector<iovec> left(parts, parts + count);
  std::uint64_t done = 0;
  std::size_t first = 0;
  while (first < left.size()) {
    const int batch =
        static_cast<int>(std::min<std::size_t>(left.size() - first, kMostPartsPerCall));
    ssize_t n = pwritev(file->fd_, left.data() + first, batch, static_cast<off_t>(file->pos_));
    if (n < 0 && errno == EINTR) continue;
    // The bytes already written are returned with *failed still true, and pos_ already lies past
    // them.
    if (n <= 0) return done;
    file->pos_ += static_cast<std::uint64_t>(n);
    done += static_cast<std::uint64_t>(n);
    // Past the parts written whole, into the one written in part.
    auto rest = static_cast<std::size_t>(n);
    while (first < left.size() && rest >= left[first].iov_len) rest -= left[first++].iov_len;
    // With parts of 10 and 20 bytes and n = 15, the first part is passed, rest is 5, and the
    // second resumes at its sixth byte with 15 left. Zero-length parts are passed too, since rest
    // >= 0 always holds for them.
    if (first < left.size()) {
      left[first].iov_base = static_cast<std::uint8_t*>(left[first].iov_base) + rest;
      left[first].iov_len -= rest;
    }
  }
  *failed = false;
  return done;
}

long RiffRead(RiffFile* file, void* data, long bytes) {
  // Flushing first lets bytes just stored through the buffer be read back. pos_ moves by the count
  // read, and a read at the end of the file returns 0.
  if (!file || bytes < 0 || (bytes > 0 && !data) || !file->Flush()) return -1;
  long got = file->ReadAt(file->pos_, data, static_cast<std::size_t>(bytes));
  if (got > 0) file->pos_ += static_cast<std::uint64_t>(got);
  return got;
}

// Only pos_ changes. A target below 0 returns -1 and leaves the position where it was.
long RiffSeek(RiffFile* file, long offset, int origin) {
  if (!file || !file->Flush()) return -1;
  long base = 0;
  if (origin == SEEK_CUR) {
    base = static_cast<long>(file->pos_);
  } else if (origin == SEEK_END) {
    off_t end = lseek(file->fd_, 0, SEEK_END);
    if (end < 0) return -1;
    base = static_cast<long>(end);
  } else if (origin != SEEK_SET) {
    return -1;
  }
  if (base + offset < 0) return -1;
  file->pos_ = static_cast<std::uint64_t>(base + offset);
  return base + offset;
}

// Reads chunk headers from pos_ on. Without RIFF_FINDCHUNK the first header is taken; with it,
// chunks whose id differs from chunk->ckid are skipped. The search stays inside the parent's data,
// or runs to the end of the file when there is no parent.
RiffResult RiffDescend(RiffFile* file, RiffChunk* chunk, const RiffChunk* parent,
                       std::uint32_t flags) {
  if (!file || !chunk || !file->Flush()) return RIFF_ERR_READ;
  std::uint64_t parentEnd =
      parent ? static_cast<std::uint64_t>(parent->dwDataOffset) + parent->cksize : UINT64_MAX;
  while (true) {
    // A header that would cross the parent's end counts as not found, as does a short read at the
    // end of the file.
    if (file->pos_ + 8 > parentEnd) return RIFF_ERR_NOT_FOUND;
    std::uint8_t header[8];
    if (file->ReadAt(file->pos_, header, 8) != 8) return RIFF_ERR_NOT_FOUND;
    FourCC id = GetLE32(header);
    std::uint32_t size = GetLE32(header + 4);
    std::uint64_t data = file->pos_ + 8;
    if ((flags & RIFF_FINDCHUNK) && id != chunk->ckid) {
      // The skip covers the data and its pad byte: a size of 5 moves to data + 6.
      file->pos_ = data + size + (size & 1);
      continue;
    }
    chunk->ckid = id;
    chunk->cksize = size;
    chunk->dwDataOffset = static_cast<std::uint32_t>(data);
    chunk->dwFlags = 0;
    file->pos_ = data;
    // pos_ ends at the data, or past the form type of a RIFF or LIST chunk, so a nested descend
    // starts at the first subchunk.
    if (IsContainer(id)) {
      std::uint8_t type[4];
      if (file->ReadAt(data, type, 4) != 4) return RIFF_ERR_READ;
      chunk->fccType = GetLE32(type);
      file->pos_ = data + 4;
    }
    return RIFF_OK;
  }
}

RiffResult RiffAscend(RiffFile* file, RiffChunk* chunk, std::uint32_t) {
  if (!file || !chunk || !file->Flush()) return RIFF_ERR_WRITE;
  // The size is measured as pos_ minus the data offset, so the caller must stand at the end of
  // what it wrote. For example, with data at 12 and pos_ at 17, size 5 goes into the field at
  // offset 8 and a pad byte goes to offset 17.
  if (chunk->dwFlags & RIFF_DIRTY) {
    auto size = static_cast<std::uint32_t>(file->pos_ - chunk->dwDataOffset);
    if (size != chunk->cksize) {
      std::uint8_t bytes[4];
      PutLE32(bytes, size);
      if (!file->WriteAt(chunk->dwDataOffset - 4u, bytes, 4)) return RIFF_ERR_WRITE;
      chunk->cksize = size;
    }
    if (size & 1) {
      const std::uint8_t pad = 0;
      if (!file->WriteAt(static_cast<std::uint64_t>(chunk->dwDataOffset) + size, &pad, 1))
        return RIFF_ERR_WRITE;
    }
    chunk->dwFlags &= ~RIFF_DIRTY;
  }
  // With cksize 5 from offset 12, the position becomes 18.
  file->pos_ =
      static_cast<std::uint64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
  return RIFF_OK;
}

RiffResult RiffGetInfo(RiffFile* file, RiffBufferInfo* info) {
  if (!file || !info) return RIFF_ERR_INVALID;
  info->dwFlags = 0;
  info->pchBuffer = file->buffer_.get();
  // Storing resumes after the bytes already stored, and the whole buffer counts as storable.
  info->pchNext = info->pchBuffer + file->stored_;
  info->pchEndWrite = info->pchBuffer + kRiffBufferSize;
  return RIFF_OK;
}

RiffResult RiffSetInfo(RiffFile* file, const RiffBufferInfo* info) {
  if (!file || !info || info->pchBuffer != file->buffer_.get() || info->pchNext < info->pchBuffer ||
      info->pchNext > info->pchBuffer + kRiffBufferSize)
    return RIFF_ERR_INVALID;
  // Only the fill level is taken back; nothing is written here.
  file->stored_ = static_cast<std::size_t>(info->pchNext - info->pchBuffer);
  return RIFF_OK;
}

RiffResult RiffAdvance(RiffFile* file, RiffBufferInfo* info, std::uint32_t flags) {
  if (RiffSetInfo(file, info) != RIFF_OK) return RIFF_ERR_INVALID;
  // After this the buffer must be empty. A call without RIFF_WRITE or without the dirty flag fails
  // while bytes are stored, and a failed flush keeps them stored.
  if ((flags & RIFF_WRITE) && (info->dwFlags & RIFF_DIRTY) && !file->Flush()) return RIFF_ERR_WRITE;
  if (file->stored_ != 0) return RIFF_ERR_WRITE;
  info->dwFlags &= ~RIFF_DIRTY;
  info->pchNext = info->pchBuffer;
  return RIFF_OK;
}

// pos_ is left alone, so the next write lands where the dropped bytes would have gone.
RiffResult RiffDiscardBuffer(RiffFile* file, RiffBufferInfo* info) {
  if (!file || !info) return RIFF_ERR_INVALID;
  file->stored_ = 0;
  return RiffGetInfo(file, info);
}

RiffResult RiffTruncate(RiffFile* file, std::uint64_t length) {
  // Stored bytes belong at pos_, which may lie past the new end, so this refuses while any are
  // held.
  if (!file || file->stored_ != 0) return RIFF_ERR_INVALID;
  int rc;
  do {
    rc = ftruncate(file->fd_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return RIFF_ERR_WRITE;
  file->pos_ = length;
  return RIFF_OK;
}

// A null file also gives 0, which cannot be told from position 0.
std::uint64_t RiffTell(const RiffFile* file) { return file ? file->pos_ : 0; }

}  // namespace phonora
