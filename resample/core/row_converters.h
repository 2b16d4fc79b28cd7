// Row converters: one row of pixels from one format to another without resampling,
// pixel i to pixel i. A pair of distinct formats runs its converter in nearest-neighbour
// mode when the destination is as wide as the source; a pair of equal formats copies.
// Each reads exactly count source pixels and writes exactly count destination pixels,
// each at its own size (a 3-byte pixel is never touched as 4 bytes), and moves 16-bit
// words byte by byte, so rows may start at odd addresses. The vector twins
// (simd/vector_converters.inc, found by simd::FasterRowConverter) write the same bytes.
//
// Channel rules (pixel_formats.h): 5- and 6-bit channels widen by a left shift alone,
// 8-bit channels narrow by dropping low bits, green moves between 5 and 6 bits by one
// shift. The fourth byte of every 32-bit pixel written from another format is 0xFF. Bit
// 15 of an RGB555 word is the lowest bit of the X byte in ConvertRow32To555 and set in
// every other converter into RGB555, whose sources have no fourth channel; bit 15 of an
// RGB555 source is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixel_formats.h"

namespace viru {

using RowConverter = void (*)(unsigned char* dst, const unsigned char* src, std::uint32_t count);

// Through the channels: those both formats carry are passed on, the others of the
// destination are kOpaqueFourth.
template <class Src, class Dst>
void ConvertRow(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    StoreChannels<Src::kColour, Dst::kColour>(
        dst + std::size_t{Dst::kBytes} * i,
        LoadChannels<Src::kColour>(src + std::size_t{Src::kBytes} * i));
  }
}

// B, G, R; the fourth source byte is dropped.
void ConvertRow32To24(unsigned char* dst, const unsigned char* src, std::uint32_t count);
// B, G, R, 0xFF.
void ConvertRow24To32(unsigned char* dst, const unsigned char* src, std::uint32_t count);

// The converters with a 16-bit side, as tests and benchmarks name them.
inline constexpr auto& ConvertRow32To565 = ConvertRow<Rgb32, Rgb565>;
inline constexpr auto& ConvertRow32To555 = ConvertRow<Rgb32, Rgb555>;
inline constexpr auto& ConvertRow24To565 = ConvertRow<Rgb24, Rgb565>;
inline constexpr auto& ConvertRow24To555 = ConvertRow<Rgb24, Rgb555>;
inline constexpr auto& ConvertRow565To32 = ConvertRow<Rgb565, Rgb32>;
inline constexpr auto& ConvertRow565To24 = ConvertRow<Rgb565, Rgb24>;
inline constexpr auto& ConvertRow565To555 = ConvertRow<Rgb565, Rgb555>;
inline constexpr auto& ConvertRow555To32 = ConvertRow<Rgb555, Rgb32>;
inline constexpr auto& ConvertRow555To24 = ConvertRow<Rgb555, Rgb24>;
inline constexpr auto& ConvertRow555To565 = ConvertRow<Rgb555, Rgb565>;

// A byte copy of count pixels of kBytes each.
template <std::uint32_t kBytes>
void CopyRow(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  std::memcpy(dst, src, std::size_t{kBytes} * count);
}

// The row a pair writes in nearest-neighbour mode when the widths are equal: a copy for
// equal formats, its converter otherwise.
template <class Src, class Dst>
constexpr RowConverter EqualWidthRowOf() {
  if constexpr (Src::kColour == Dst::kColour) return &CopyRow<Src::kBytes>;
  else if constexpr (Src::kColour == ColourFormat::kRgb32 && Dst::kColour == ColourFormat::kRgb24)
    return &ConvertRow32To24;
  else if constexpr (Src::kColour == ColourFormat::kRgb24 && Dst::kColour == ColourFormat::kRgb32)
    return &ConvertRow24To32;
  else return &ConvertRow<Src, Dst>;
}

}  // namespace viru
