// What the library knows about each pixel format, stated once: its public code, how many
// bytes a pixel takes, which 8-bit channels it carries, where each channel's bits sit and
// how they widen and pack, and which channels a pair of formats computes.
// Kernels compute on channels only; a format's load and store (pixel_formulas.inc, built
// from the description here) are the one place where its memory layout appears.
#pragma once

#include <cstdint>
#include <cstring>

#include "row_kernel_kind.h"
#include "viru.h"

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

// The public code (viru.h) of each colour format, by ColourFormat; ZM_FMT_GRAY8, the one
// single-channel format, has no colour format and a driver of its own.
inline constexpr int kColourFormatCodes[kColourFormatCount] = {ZM_FMT_RGB24, ZM_FMT_RGB32,
                                                               ZM_FMT_RGB565, ZM_FMT_RGB555};
constexpr int CodeOf(ColourFormat format) { return kColourFormatCodes[static_cast<int>(format)]; }
// The colour format of a public code; false for ZM_FMT_GRAY8 and for codes that name no
// format.
constexpr bool ColourFormatOfCode(int code, ColourFormat& format) {
  for (int f = 0; f < kColourFormatCount; ++f) {
    if (kColourFormatCodes[f] == code) {
      format = static_cast<ColourFormat>(f);
      return true;
    }
  }
  return false;
}

// RGB24: bytes B, G, R; a pixel is read and written as exactly 3 bytes.
// RGB32: bytes B, G, R, X. Between two 32-bit formats X is a channel like the others.
// RGB565 and RGB555: one little-endian word per pixel (WordChannelOf); RGB555's bit 15
// carries no colour (FourthChannelBitOf).
constexpr std::uint32_t BytesOf(ColourFormat format) {
  return format == ColourFormat::kRgb24 ? 3 : format == ColourFormat::kRgb32 ? 4 : 2;
}
constexpr bool IsWordFormat(ColourFormat format) { return BytesOf(format) == 2; }
// The channels a format carries: B, G, R, and on 32-bit pixels the fourth.
constexpr int ChannelsOf(ColourFormat format) { return format == ColourFormat::kRgb32 ? 4 : 3; }

// Where channel c (0 blue, 1 green, 2 red) of a 16-bit word sits: `bits` bits from bit
// `shift` on. A 5- or 6-bit channel widens to 8 bits by a left shift alone (the new low
// bits are 0) and an 8-bit channel narrows by dropping its low bits, with no rounding:
// packing undoes widening exactly.
struct WordChannel {
  int shift;
  int bits;
};
constexpr WordChannel WordChannelOf(ColourFormat format, int c) {
  if (format == ColourFormat::kRgb565) {
    return c == 0 ? WordChannel{0, 5} : c == 1 ? WordChannel{5, 6} : WordChannel{11, 5};
  }
  return WordChannel{5 * c, 5};
}
// RGB555's bit 15: widening ignores it, and packing takes it from the lowest bit of the
// fourth channel, which is the X byte of a 32-bit source and kOpaqueFourth when the
// source has none (see PairChannelsOf), so RGB555 words made from any other format have
// bit 15 set. -1: the format has no such bit.
constexpr int FourthChannelBitOf(ColourFormat format) {
  return format == ColourFormat::kRgb555 ? 15 : -1;
}

// The fourth byte of a 32-bit destination pixel that no source channel feeds: every
// interpolating and converting path writes it opaque, whatever the background holds.
// Its lowest bit is bit 15 of such an RGB555 word.
inline constexpr int kOpaqueFourth = 0xFF;

// The channels a pair computes: those that both formats carry. The others of the
// destination are kOpaqueFourth when it is stored. A 32-bit source feeds bit 15 of an
// RGB555 word through its fourth channel: the X byte is blended like the others and its
// lowest bit packed.
constexpr int PairChannelsOf(ColourFormat src, ColourFormat dst) {
  if (src == ColourFormat::kRgb32 && dst == ColourFormat::kRgb555) return 4;
  return ChannelsOf(src) < ChannelsOf(dst) ? ChannelsOf(src) : ChannelsOf(dst);
}

// The loads, stores and formulas built on this description, in the portable namespace;
// each vector target includes the same file in its own.
#include "pixel_formulas.inc"

// The four colour formats as the portable kernels name them.
using Rgb24 = PixelFormat<ColourFormat::kRgb24>;
using Rgb32 = PixelFormat<ColourFormat::kRgb32>;
using Rgb565 = PixelFormat<ColourFormat::kRgb565>;
using Rgb555 = PixelFormat<ColourFormat::kRgb555>;

template <class Src, class Dst>
inline constexpr int kPairChannels = PairChannelsOf(Src::kColour, Dst::kColour);

}  // namespace viru
