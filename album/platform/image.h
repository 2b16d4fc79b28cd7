// The image behind a RaHandle, and the helpers every operation of the layer
// shares. Internal to the layer and its tests.
#ifndef ALBUM_PLATFORM_IMAGE_H
#define ALBUM_PLATFORM_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rastera.h"

struct RaImage {
  int width = 0;
  int height = 0;
  // Rows top-down, 3 bytes per pixel (blue, green, red), no row padding.
  std::vector<uint8_t> bgr;

  uint8_t* At(int x, int y) { return bgr.data() + (static_cast<size_t>(y) * width + x) * 3; }
  const uint8_t* At(int x, int y) const {
    return bgr.data() + (static_cast<size_t>(y) * width + x) * 3;
  }
};

namespace rastera {

inline constexpr int kMaxSide = 65535;
inline constexpr int64_t kMaxPixels = int64_t{1} << 26;

// The pixel limit in force: kMaxPixels, unless lowered for the whole process
// (the fuzzer does, to keep its memory small).
int64_t MaxPixels();
void LowerMaxPixels(int64_t pixels);

// True when an image of that size may be made.
bool SizeAllowed(int64_t width, int64_t height);

// A new counted image of that size (pixels zero), or null when the size is not
// allowed or memory runs out. A large one takes the spare pixel buffer when that
// fits (see RA_ReleaseSpareMemory).
RaHandle MakeImage(int width, int height);

// Resamples from into to, whose size is set and whose pixels are overwritten, with a
// Lanczos-3 filter (stretched by the scale when shrinking). False for an empty image;
// throws std::bad_alloc.
bool ResampleLanczos3(const RaImage& from, RaImage& to);

// The same for the part [0, shownWidth) x [0, shownHeight) of from (fractions of a pixel
// allowed, at most its size), which then stands for the whole of to.
bool ResampleLanczos3(const RaImage& from, double shownWidth, double shownHeight, RaImage& to);

// Pixel bytes of a colour in memory order.
inline uint8_t BlueOf(RaColor c) { return static_cast<uint8_t>(c >> 16); }
inline uint8_t GreenOf(RaColor c) { return static_cast<uint8_t>(c >> 8); }
inline uint8_t RedOf(RaColor c) { return static_cast<uint8_t>(c); }

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A pixel's grey level, 0.299 R + 0.587 G + 0.114 B in fixed point.
inline uint8_t GreyOf(const uint8_t* bgr) {
  return static_cast<uint8_t>((bgr[0] * 29 + bgr[1] * 150 + bgr[2] * 77 + 128) >> 8);
}

// Blends s over d with weight m of 255.
inline uint8_t Blend(uint8_t s, uint8_t d, unsigned m) {
  return static_cast<uint8_t>((s * m + d * (255 - m) + 127) / 255);
}

// A decoded frame before it becomes an image: 4 bytes per pixel, blue, green,
// red, alpha.
struct DecodedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

// What a decoder's pixels are, as a colour profile must describe them.
enum class ProfiledPixels {
  kRgb,           // blue, green, red bytes
  kGrey,          // blue, green, red bytes, all three the grey level
  kCmyk,          // cyan, magenta, yellow, black ink amounts
  kCmykInverted,  // the same stored as 255 - ink, as Adobe's marker announces
};

// A decoded file: the image, the part of it that shows the photo, the file's own size,
// the size its user wants, and the colour profile its colours are still in.
struct Decoded {
  RaImagePtr image;
  // A JPEG decoded at the codec's scale m/8 is ceil(W * m / 8) pixels wide: its last
  // column reaches past the photo, which covers W * m / 8 of it (likewise in height).
  // Any other decode shows the photo in all of its pixels.
  double shownWidth = 0, shownHeight = 0;
  int fullWidth = 0, fullHeight = 0;
  // What need answered for the file's own size (the full size without a need).
  int wantWidth = 0, wantHeight = 0;
  // A picture's embedded ICC profile, which its pixels (kRgb or kGrey) are still in;
  // empty when there is none, or for a mask. Converting after the resample costs a
  // fraction of converting a decode of three or more times its size.
  std::vector<uint8_t> profile;
  ProfiledPixels pixels = ProfiledPixels::kRgb;
};

// Brings an image made from the decode (the decode itself, or one resampled from it)
// into sRGB by the decode's profile (colour_profile.h); nothing without a profile.
void IntoSrgb(const Decoded& decoded, RaImage& image);

// Decodes any format we read, recognised by its first bytes (a JPEG as DecodeJpegImage
// does; the others whole), transparency handled as the load flag says; the image is
// null for a file that cannot be decoded completely. Throws nothing but std::bad_alloc.
Decoded DecodeAny(const uint8_t* data, size_t size, bool picture, const RaNeed& need);

// A JPEG file decoded at the smallest of the codec's scales 1/8, 1/4, 1/2 whose output
// is at least three times what need (when set) answers for the file's own size on both
// sides, else whole. False for a file it cannot decode completely. Does not throw.
// A picture's embedded profile goes with the decode, or converts CMYK as it is read; a
// mask keeps its levels as they are stored.
bool DecodeJpegImage(const uint8_t* data, size_t size, bool picture, const RaNeed& need,
                     Decoded& decoded);

// A PNG file decoded into decoded's image, transparency handled as the load flag says
// (picture or mask), a picture's iCCP profile with it; false for a file it cannot decode
// completely. Throws nothing but std::bad_alloc.
bool DecodePngImage(const uint8_t* data, size_t size, bool picture, Decoded& decoded);

// Each decoder fills the frame and answers true, or answers false for a file it
// cannot decode completely. None throws.
bool DecodeBmp(const uint8_t* data, size_t size, DecodedFrame& frame);
bool DecodeGif(const uint8_t* data, size_t size, DecodedFrame& frame);

}  // namespace rastera

#endif  // ALBUM_PLATFORM_IMAGE_H
