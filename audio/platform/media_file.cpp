#include "platform/media_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace phonora::media {

int OpenRegularFile(const std::string& path) {
  int fd;
  // O_NONBLOCK: a FIFO without a writer would otherwise hold open() itself.
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  // Back to ordinary reads (a regular file never blocks on them anyway).
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

namespace {

// Reads up to `size` bytes at `offset`; the count read, or -1 on an error.
ssize_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
  ssize_t got;
  do {
    got = pread(fd, buffer, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

bool IsFrameSync(const unsigned char* head) { return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0; }

// More tags than this in a row are no tagged audio file.
constexpr int kMostLeadingTags = 16;

}  // namespace

uint64_t Id3TagLength(const unsigned char (&header)[10]) {
  if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF) return 0;
  uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (header[i] & 0x80) return 0;  // the size is 4 x 7 bits
    size = size << 7 | header[i];
  }
  constexpr unsigned char kFooterFlag = 0x10;
  return 10 + size + ((header[5] & kFooterFlag) ? 10 : 0);
}

bool StartsWithId3Tag(int fd) {
  unsigned char header[10] = {};
  return ReadAt(fd, header, sizeof header, 0) == sizeof header && Id3TagLength(header) > 0;
}

bool StartsLikeMpegAudio(int fd) {
  unsigned char head[3] = {};
  const ssize_t got = ReadAt(fd, head, sizeof head, 0);
  if (got < 2) return false;
  if (got == 3 && std::memcmp(head, "ID3", 3) == 0) return true;
  return IsFrameSync(head);
}

uint64_t OffsetAfterId3Tags(int fd) {
  uint64_t offset = 0;
  for (int tags = 0; tags <= kMostLeadingTags; ++tags) {
    unsigned char header[10] = {};
    if (ReadAt(fd, header, sizeof header, offset) != sizeof header) return offset;
    const uint64_t length = Id3TagLength(header);
    if (length == 0) return offset;
    offset += length;
  }
  return offset;
}

bool StartsWithSampledContainer(int fd, uint64_t offset) {
  static constexpr const char kMagics[][5] = {"RIFF", "RIFX", "RF64", "FORM",
                                              "fLaC", "OggS", ".snd", "caff"};
  char head[4] = {};
  if (ReadAt(fd, head, sizeof head, offset) != sizeof head) return false;
  for (const char* magic : kMagics)
    if (std::memcmp(head, magic, 4) == 0) return true;
  return false;
}

}  // namespace phonora::media
