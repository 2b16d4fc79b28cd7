// GIF decoding through stb_image. stb_image reads past the end of a short file as
// zeros and so would hand back a half-blank image; a walk over the file's blocks
// first turns a truncated file into a failure. (BMP has a decoder of its own,
// bmp_decode.cpp.)
#include <cstdlib>
#include <limits>
#include <utility>

#include <stb/stb_image.h>

#include "image.h"

namespace rastera {
namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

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

bool DecodeGif(const uint8_t* data, size_t size, DecodedFrame& frame) {
  return GifComplete(data, size) && DecodeWithStb(data, size, frame);
}

}  // namespace rastera
