// What the drivers need to know about each pixel format: how many bytes a pixel takes,
// how many 8-bit channels it carries, how channel c of a pixel is loaded, and how a
// pixel's channels are stored.
// Kernels compute on channels only; a format's Load and Store are the one place where
// its memory layout appears.
#pragma once

#include <cstdint>

namespace viru {

// Channels of one pixel, B, G, R and a fourth, each 0..255.
using PixelChannels = int[4];

// Bytes B, G, R. A pixel is read and written as exactly 3 bytes.
struct Rgb24 {
  static constexpr std::uint32_t kBytes = 3;
  static constexpr int kChannels = 3;
  static int Load(const unsigned char* p, int c) { return p[c]; }
  static void Store(unsigned char* d, const PixelChannels& ch) {
    d[0] = static_cast<unsigned char>(ch[0]);
    d[1] = static_cast<unsigned char>(ch[1]);
    d[2] = static_cast<unsigned char>(ch[2]);
  }
};

// Bytes B, G, R, X. Between two 32-bit formats X is a channel like the others; a
// 32-bit pixel made from a pixel without a fourth channel gets X = kOpaqueFourth.
struct Rgb32 {
  static constexpr std::uint32_t kBytes = 4;
  static constexpr int kChannels = 4;
  static int Load(const unsigned char* p, int c) { return p[c]; }
  static void Store(unsigned char* d, const PixelChannels& ch) {
    d[0] = static_cast<unsigned char>(ch[0]);
    d[1] = static_cast<unsigned char>(ch[1]);
    d[2] = static_cast<unsigned char>(ch[2]);
    d[3] = static_cast<unsigned char>(ch[3]);
  }
};

// The fourth byte of a 32-bit destination pixel that no source channel feeds: every
// interpolating and converting path writes it opaque, whatever the background holds.
inline constexpr int kOpaqueFourth = 0xFF;

// The channels a pair computes: those that both formats carry. The others of the
// destination are filled with kOpaqueFourth before the store.
template <class Src, class Dst>
inline constexpr int kPairChannels = Src::kChannels < Dst::kChannels ? Src::kChannels
                                                                     : Dst::kChannels;

}  // namespace viru
