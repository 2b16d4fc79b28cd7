// Loading: read the file, recognise the format by its first bytes, decode, then
// turn the decoded frame into an image according to the load flag.
#include <cstdio>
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

// No image of the allowed sizes needs a bigger file; the cap keeps a device or a
// runaway file from filling memory.
constexpr size_t kMaxFileBytes = size_t{1} << 29;

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool ok = true;
  uint8_t block[1 << 16];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    bytes.insert(bytes.end(), block, block + got);
    if (bytes.size() > kMaxFileBytes) {
      ok = false;
      break;
    }
    if (got < sizeof block) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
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
