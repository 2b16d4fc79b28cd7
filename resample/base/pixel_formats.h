// What the drivers need to know about each pixel format: how many bytes a pixel takes,
// how many 8-bit channels it carries, how channel c of a pixel is loaded, and how a
// pixel's channels are stored.
// Kernels compute on channels only; a format's Load and Store are the one place where
// its memory layout appears.
#pragma once

#include <cstdint>

namespace viru {

// The four colour formats, in the order of every per-pair table: a pair's index is
// src * 4 + dst.
enum class ColourFormat : std::uint8_t { kRgb24, kRgb32, kRgb565, kRgb555 };
inline constexpr int kColourFormatCount = 4;
inline constexpr int kColourPairCount = kColourFormatCount * kColourFormatCount;
constexpr int PairIndexOf(ColourFormat src, ColourFormat dst) {
  return static_cast<int>(src) * kColourFormatCount + static_cast<int>(dst);
}
constexpr ColourFormat SourceOfPair(int pair) {
  return static_cast<ColourFormat>(pair / kColourFormatCount);
}
constexpr ColourFormat DestinationOfPair(int pair) {
  return static_cast<ColourFormat>(pair % kColourFormatCount);
}
constexpr std::uint32_t BytesOf(ColourFormat format) {
  return format == ColourFormat::kRgb24 ? 3 : format == ColourFormat::kRgb32 ? 4 : 2;
}

// Channels of one pixel, B, G, R and a fourth, each 0..255.
using PixelChannels = int[4];

// Bytes B, G, R. A pixel is read and written as exactly 3 bytes.
struct Rgb24 {
  static constexpr ColourFormat kColour = ColourFormat::kRgb24;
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
  static constexpr ColourFormat kColour = ColourFormat::kRgb32;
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

// The two 16-bit formats are one little-endian word per pixel. Rows may have odd strides,
// so a word can sit at an odd address: it is always loaded and stored as two bytes, low
// byte first, never by a wider access that could pass the last byte of a row.
inline std::uint32_t LoadWord(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}
inline void StoreWord(unsigned char* p, std::uint32_t word) {
  p[0] = static_cast<unsigned char>(word);
  p[1] = static_cast<unsigned char>(word >> 8);
}

// A 5- or 6-bit channel widens by a left shift alone (the new low bits are 0) and an
// 8-bit channel narrows by dropping its low bits, with no rounding: packing undoes
// widening exactly.

// Channel c (0 blue, 1 green, 2 red) of a word whose channel c has `bits` bits from bit
// `shift` on, widened to 8 bits.
inline int WidenChannel(std::uint32_t word, int shift, int bits) {
  return static_cast<int>(((word >> shift) & ((1u << bits) - 1)) << (8 - bits));
}

// RGB555: blue bits 0-4, green 5-9, red 10-14. Bit 15 carries no colour: widening
// ignores it, and packing takes it from the lowest bit of the fourth channel, which is
// the X byte of a 32-bit source and kOpaqueFourth when the source has none (see
// kPairChannels below), so RGB555 words made from any other format have bit 15 set.
inline int Unpack555(std::uint32_t v, int c) { return WidenChannel(v, 5 * c, 5); }
inline std::uint32_t Pack555(const PixelChannels& ch) {
  return (static_cast<std::uint32_t>(ch[0]) >> 3) |
         ((static_cast<std::uint32_t>(ch[1]) >> 3) << 5) |
         ((static_cast<std::uint32_t>(ch[2]) >> 3) << 10) |
         ((static_cast<std::uint32_t>(ch[3]) & 1) << 15);
}
struct Rgb555 {
  static constexpr ColourFormat kColour = ColourFormat::kRgb555;
  static constexpr std::uint32_t kBytes = 2;
  static constexpr int kChannels = 3;
  static int Load(const unsigned char* p, int c) { return Unpack555(LoadWord(p), c); }
  static void Store(unsigned char* d, const PixelChannels& ch) { StoreWord(d, Pack555(ch)); }
};

// RGB565: blue bits 0-4, green 5-10, red 11-15.
inline int Unpack565(std::uint32_t v, int c) {
  return c == 1 ? WidenChannel(v, 5, 6) : WidenChannel(v, c == 0 ? 0 : 11, 5);
}
inline std::uint32_t Pack565(const PixelChannels& ch) {
  return (static_cast<std::uint32_t>(ch[0]) >> 3) |
         ((static_cast<std::uint32_t>(ch[1]) >> 2) << 5) |
         ((static_cast<std::uint32_t>(ch[2]) >> 3) << 11);
}
struct Rgb565 {
  static constexpr ColourFormat kColour = ColourFormat::kRgb565;
  static constexpr std::uint32_t kBytes = 2;
  static constexpr int kChannels = 3;
  static int Load(const unsigned char* p, int c) { return Unpack565(LoadWord(p), c); }
  static void Store(unsigned char* d, const PixelChannels& ch) { StoreWord(d, Pack565(ch)); }
};

// The fourth byte of a 32-bit destination pixel that no source channel feeds: every
// interpolating and converting path writes it opaque, whatever the background holds.
// Its lowest bit is bit 15 of such an RGB555 word.
inline constexpr int kOpaqueFourth = 0xFF;

// The channels a pair computes: those that both formats carry. The others of the
// destination are filled with kOpaqueFourth before the store.
template <class Src, class Dst>
inline constexpr int kPairChannels =
    Src::kChannels < Dst::kChannels ? Src::kChannels : Dst::kChannels;
// A 32-bit source feeds bit 15 of an RGB555 word through its fourth channel: the X byte
// is blended like the others and its lowest bit packed.
template <>
inline constexpr int kPairChannels<Rgb32, Rgb555> = 4;

}  // namespace viru
