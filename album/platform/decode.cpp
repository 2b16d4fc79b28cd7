// Loading: read the file, recognise the format by its first bytes, decode, then
// turn the decoded frame into an image according to the load flag.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "image.h"

namespace rastera {
namespace {

enum class Format { Unknown, Jpeg, Png, Bmp, Gif };

Format Recognise(const uint8_t* data, size_t size) {
  auto starts = [&](const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
  };
  if (starts("\xFF\xD8\xFF", 3)) return Format::Jpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return Format::Png;
  if (starts("BM", 2)) return Format::Bmp;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::Gif;
  return Format::Unknown;
}

bool Decode(Format format, const uint8_t* data, size_t size, DecodedFrame& frame) {
  switch (format) {
    case Format::Jpeg: return DecodeJpeg(data, size, frame);
    case Format::Png: return DecodePng(data, size, frame);
    case Format::Bmp: return DecodeBmp(data, size, frame);
    case Format::Gif: return DecodeGif(data, size, frame);
    case Format::Unknown: break;
  }
  return false;
}

// A picture gets its transparency composed onto white; a mask with any
// transparent pixel becomes its alpha in grey.
RaHandle Finish(const DecodedFrame& frame, bool picture) {
  RaHandle image = MakeImage(frame.width, frame.height);
  if (!image) return nullptr;
  const size_t count = static_cast<size_t>(frame.width) * frame.height;
  bool transparent = false;
  for (size_t i = 0; i < count && !transparent; ++i) transparent = frame.bgra[i * 4 + 3] != 255;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* from = &frame.bgra[i * 4];
    uint8_t* to = &image->bgr[i * 3];
    for (int c = 0; c < 3; ++c) {
      if (!transparent) to[c] = from[c];
      else if (picture) to[c] = Blend(from[c], 255, from[3]);
      else to[c] = from[3];
    }
  }
  return image;
}

// No image of the allowed sizes needs a bigger file; the cap keeps a huge file
// from filling memory.
constexpr size_t kMaxFileBytes = size_t{1} << 29;

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  // Non-blocking open and a regular-file check: a FIFO or a device named as a photo
  // must fail at once instead of waiting for a writer or reading without end.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= kMaxFileBytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) ok = false;
      else done += static_cast<size_t>(got);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace
}  // namespace rastera

RaHandle RA_DecodeImage(const uint8_t* data, size_t size, bool picture) {
  using namespace rastera;
  if (!data) return nullptr;
  try {
    DecodedFrame frame;
    if (!Decode(Recognise(data, size), data, size, frame)) return nullptr;
    return Finish(frame, picture);
  } catch (...) {
    return nullptr;
  }
}

RaHandle RA_GetFileDib(const char* path, bool picture) {
  if (!path) return nullptr;
  try {
    std::vector<uint8_t> bytes;
    if (!rastera::ReadWholeFile(path, bytes) || bytes.empty()) return nullptr;
    return RA_DecodeImage(bytes.data(), bytes.size(), picture);
  } catch (...) {
    return nullptr;
  }
}
