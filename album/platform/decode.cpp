// Loading: read the file, recognise the format by its first bytes, decode, then
// turn the decoded frame into an image according to the load flag.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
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
    case Format::Bmp: return DecodeBmp(data, size, frame);
    case Format::Gif: return DecodeGif(data, size, frame);
    case Format::Jpeg:  // decoded straight into an image
    case Format::Png:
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

// Enough bytes to recognise every format.
constexpr size_t kHeaderBytes = 8;

// A file's bytes, left uninitialised until read: a large file is not first
// cleared page by page.
struct FileBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

bool ReadFully(int fd, uint8_t* to, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t got = ::read(fd, to + done, length - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Reads the file when its first bytes name a format we decode; anything else is
// refused before the rest of it is read.
bool ReadImageFile(const char* path, FileBytes& bytes) {
  // Non-blocking open and a regular-file check: a FIFO or a device named as a photo
  // must fail at once instead of waiting for a writer or reading without end.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
            static_cast<uint64_t>(info.st_size) <= kMaxFileBytes;
  if (ok) {
    bytes.size = static_cast<size_t>(info.st_size);
    uint8_t head[kHeaderBytes];
    const size_t headSize = std::min(bytes.size, kHeaderBytes);
    ok = ReadFully(fd, head, headSize) && Recognise(head, headSize) != Format::Unknown;
    if (ok) bytes.data.reset(new (std::nothrow) uint8_t[bytes.size]);
    ok = ok && bytes.data && ReadFully(fd, bytes.data.get() + headSize, bytes.size - headSize);
    if (ok) std::memcpy(bytes.data.get(), head, headSize);
  }
  ::close(fd);
  return ok;
}

}  // namespace

Decoded DecodeAny(const uint8_t* data, size_t size, bool picture, const RaNeed& need) {
  Decoded decoded;
  const Format format = Recognise(data, size);
  if (format == Format::Jpeg) {
    if (!DecodeJpegImage(data, size, picture, need, decoded)) decoded.image.reset();
    return decoded;
  }
  if (format == Format::Png) {
    if (!DecodePngImage(data, size, picture, decoded)) decoded.image.reset();
  } else {
    DecodedFrame frame;
    if (!Decode(format, data, size, frame)) return decoded;
    decoded.image.reset(Finish(frame, picture));
  }
  if (!decoded.image) return decoded;
  decoded.shownWidth = decoded.fullWidth = decoded.wantWidth = decoded.image->width;
  decoded.shownHeight = decoded.fullHeight = decoded.wantHeight = decoded.image->height;
  if (need) need(decoded.fullWidth, decoded.fullHeight, &decoded.wantWidth, &decoded.wantHeight);
  return decoded;
}

namespace {

// The decode whole, in sRGB.
RaHandle Whole(Decoded& decoded) {
  IntoSrgb(decoded, *decoded.image);
  return decoded.image.release();
}

// The decode resampled to the size wanted, its shown part standing for the whole photo,
// in sRGB; the decode whole when nothing is to be done or the resample fails.
RaHandle Fitted(Decoded& decoded) {
  RaImage& image = *decoded.image;
  const bool whole = decoded.shownWidth == image.width && decoded.shownHeight == image.height;
  if (decoded.wantWidth <= 0 || decoded.wantHeight <= 0 ||
      (whole && decoded.wantWidth == image.width && decoded.wantHeight == image.height))
    return Whole(decoded);
  try {
    RaImagePtr fitted(MakeImage(decoded.wantWidth, decoded.wantHeight));
    if (fitted && ResampleLanczos3(image, decoded.shownWidth, decoded.shownHeight, *fitted)) {
      IntoSrgb(decoded, *fitted);
      return fitted.release();
    }
  } catch (const std::bad_alloc&) {
  }
  return Whole(decoded);
}

// The file read and decoded. Its bytes are freed on return, before the caller resamples or
// converts the decode, so that they never sit beside the pictures made from it.
Decoded LoadFile(const char* path, bool picture, const RaNeed& need) {
  FileBytes bytes;
  if (!ReadImageFile(path, bytes)) return {};
  return DecodeAny(bytes.data.get(), bytes.size, picture, need);
}

}  // namespace
}  // namespace rastera

RaHandle RA_DecodeImage(const uint8_t* data, size_t size, bool picture) {
  if (!data) return nullptr;
  try {
    rastera::Decoded decoded = rastera::DecodeAny(data, size, picture, nullptr);
    return decoded.image ? rastera::Whole(decoded) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

RaHandle RA_GetFileDib(const char* path, bool picture) {
  if (!path) return nullptr;
  try {
    rastera::Decoded decoded = rastera::LoadFile(path, picture, nullptr);
    return decoded.image ? rastera::Whole(decoded) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

RaHandle RA_GetFileDibFitted(const char* path, bool picture, const RaNeed& need, int* fullWidth,
                             int* fullHeight) {
  if (!path) return nullptr;
  try {
    rastera::Decoded decoded = rastera::LoadFile(path, picture, need);
    if (!decoded.image) return nullptr;
    if (fullWidth) *fullWidth = decoded.fullWidth;
    if (fullHeight) *fullHeight = decoded.fullHeight;
    return rastera::Fitted(decoded);
  } catch (...) {
    return nullptr;
  }
}
