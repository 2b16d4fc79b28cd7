// GIF decoding through stb_image: the first frame alone. stb_image reads past the end of
// a short file as zeros and so would hand back a half-blank image; a walk over the file's
// blocks first turns a truncated file into a failure. (BMP has a decoder of its own,
// bmp_decode.cpp.)
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include <stb/stb_image.h>

#include "image.h"

namespace rastera {
namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// A GIF's codes stand for strings of at most 4096 pixels, and codes of 12 bits (the
// table full) for at most 2731 pixels a byte; so no byte of a frame's image data gives
// more than 4096 pixels.
constexpr uint64_t kMaxGifPixelsPerByte = 4096;

// Walks the blocks up to the end of the first image's data; the offset of that image's
// descriptor (after its 0x2C) goes to frameAt. The frame's pixels must be backed by its
// own image data (the bytes of its LZW sub-blocks): the decoder allocates and clears the
// whole frame, several bytes a pixel, before it reads one code, so a frame declaring
// 8192 x 8192 with a few bytes of data, padded out by a comment, is refused before that.
bool GifComplete(const uint8_t* data, size_t size, size_t& frameAt) {
  size_t at = 13;
  if (size < at) return false;
  auto skipTable = [&](uint8_t flags) {
    if (flags & 0x80) at += 3u * (2u << (flags & 7));
  };
  // Skips sub-blocks up to their terminator; the bytes they hold go to held.
  auto skipSubBlocks = [&](uint64_t& held) {
    while (at < size) {
      const uint8_t length = data[at++];
      if (length == 0) return true;
      at += length;
      held += length;
    }
    return false;
  };
  skipTable(data[10]);
  while (at < size) {
    const uint8_t kind = data[at++];
    uint64_t held = 0;
    if (kind == 0x21) {
      if (++at > size || !skipSubBlocks(held)) return false;
    } else if (kind == 0x2C) {
      if (at + 9 > size) return false;
      frameAt = at;
      const uint32_t width = Le16(data + at + 4), height = Le16(data + at + 6);
      if (!SizeAllowed(width, height)) return false;
      const uint8_t flags = data[at + 8];
      at += 9;
      skipTable(flags);
      if (++at > size) return false;  // the LZW code size
      return skipSubBlocks(held) && uint64_t{width} * height <= held * kMaxGifPixelsPerByte;
    } else {
      return false;
    }
  }
  return false;
}

// The file as a GIF of its first frame alone: the logical screen cut to the frame, the
// frame moved to its top-left. The decoder allocates and clears the whole screen before
// it reads a pixel, and nothing but the background lies outside the frame, so a tiny
// file could otherwise ask for a screen of 65535 x 65535.
std::vector<uint8_t> FirstFrameOnly(const uint8_t* data, size_t size, size_t frameAt) {
  std::vector<uint8_t> file(data, data + size);
  std::copy_n(data + frameAt + 4, 4, file.begin() + 6);  // screen width and height
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(frameAt), 4, uint8_t{0});
  return file;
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
  size_t frameAt = 0;
  if (!GifComplete(data, size, frameAt)) return false;
  try {
    const std::vector<uint8_t> file = FirstFrameOnly(data, size, frameAt);
    return DecodeWithStb(file.data(), file.size(), frame);
  } catch (...) {
    return false;
  }
}

}  // namespace rastera
