// BMP and GIF decoding through stb_image. stb_image reads past the end of a short
// file as zeros and so would hand back a half-blank image; a check of each file's
// own structure first turns a truncated file into a failure.
#include <cstdlib>
#include <limits>
#include <utility>

#include <stb/stb_image.h>

#include "image.h"

namespace rastera {
namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// True when the file holds every pixel row its headers announce.
bool BmpComplete(const uint8_t* data, size_t size) {
  if (size < 14 + 12) return false;
  const uint32_t pixelOffset = Le32(data + 10);
  const uint32_t headerSize = Le32(data + 14);
  int64_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0, compression = 0;
  if (headerSize == 12) {
    width = Le16(data + 18);
    height = static_cast<int16_t>(Le16(data + 20));
    bitsPerPixel = Le16(data + 24);
  } else {
    if (headerSize < 40 || size < 14 + 40) return false;
    width = static_cast<int32_t>(Le32(data + 18));
    height = static_cast<int32_t>(Le32(data + 22));
    bitsPerPixel = Le16(data + 28);
    compression = Le32(data + 30);
  }
  // Run-length and embedded JPEG/PNG bitmaps are not read.
  if (compression != 0 && compression != 3) return false;
  if (!SizeAllowed(width, height < 0 ? -height : height)) return false;
  if (bitsPerPixel == 0 || bitsPerPixel > 32) return false;
  const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32) * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  return static_cast<uint64_t>(pixelOffset) + rowBytes * rows <= size;
}

// One LZW code of at least 3 bits stands for at most 4096 pixels, so a byte of a
// GIF cannot give more than about 2731 of them.
constexpr uint64_t kMaxGifPixelsPerByte = 4096;

// Walks the blocks up to the end of the first image's data.
bool GifComplete(const uint8_t* data, size_t size) {
  size_t at = 13;
  // The decoder allocates and clears the whole logical screen before it reads a
  // pixel: a screen larger than the file could fill is refused first.
  if (size < at || !SizeAllowed(Le16(data + 6), Le16(data + 8))) return false;
  if (uint64_t{Le16(data + 6)} * Le16(data + 8) > uint64_t{size} * kMaxGifPixelsPerByte)
    return false;
  auto skipTable = [&](uint8_t flags) {
    if (flags & 0x80) at += 3u * (2u << (flags & 7));
  };
  auto skipSubBlocks = [&]() {
    while (at < size) {
      const uint8_t length = data[at++];
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  skipTable(data[10]);
  while (at < size) {
    const uint8_t kind = data[at++];
    if (kind == 0x21) {
      if (++at > size || !skipSubBlocks()) return false;
    } else if (kind == 0x2C) {
      if (at + 9 > size) return false;
      const uint8_t flags = data[at + 8];
      at += 9;
      skipTable(flags);
      if (++at > size) return false;  // the LZW code size
      return skipSubBlocks();
    } else {
      return false;
    }
  }
  return false;
}

bool DecodeWithStb(const uint8_t* data, size_t size, DecodedFrame& frame) {
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba =
      stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
  if (!rgba) return false;
  struct Release {
    stbi_uc* pixels;
    ~Release() { stbi_image_free(pixels); }
  } release{rgba};
  if (!SizeAllowed(width, height)) return false;
  frame.width = width;
  frame.height = height;
  frame.bgra.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < frame.bgra.size(); i += 4) std::swap(frame.bgra[i], frame.bgra[i + 2]);
  return true;
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedFrame& frame) {
  return BmpComplete(data, size) && DecodeWithStb(data, size, frame);
}

bool DecodeGif(const uint8_t* data, size_t size, DecodedFrame& frame) {
  return GifComplete(data, size) && DecodeWithStb(data, size, frame);
}

}  // namespace rastera
