// What distinguishes the box downscalers of the 24/32-bit format pairs from one another.
// One head, one row dispatcher and one kernel family serve them all as instantiations
// of a BoxUnit:
//
//   pair       source  destination  fourth destination byte   division series
//   24 to 24   3       3            (none)                    with the 12x16 term
//   24 to 32   3       4            kOpaque                   with the 12x16 term
//   32 to 24   4       3            (none)                    with the 12x16 term
//   32 to 32   4       4            kSourceAverage            without the 12x16 term
#pragma once

#include <cstdint>

#include "division_series.h"
#include "pixel_formats.h"

namespace viru {

// What the kernels store in byte 3 of a 4-byte destination pixel. A zero-width box stores
// zero in every byte whatever this says. The plain averagers never touch byte 3, so where
// they write (steps of 16 or more, blended edges) it keeps the caller's value.
enum class FourthByte : std::uint8_t {
  kNotStored,      // 3-byte destination pixels
  kSourceAverage,  // the box average of the source pixels' byte 3 (4-byte sources only)
  kOpaque,         // 0xFF, as the other paths into a 32-bit destination from a source
                   // without a fourth byte write it; nothing is read past the last source
                   // byte to fill it
};

struct BoxUnit {
  ColourFormat src;  // RGB24 or RGB32
  ColourFormat dst;  // RGB24 or RGB32
  int srcBytes;      // BytesOf(src): bytes per source pixel, 3 or 4
  int dstBytes;      // BytesOf(dst): bytes per destination pixel, 3 or 4
  FourthByte fourthByte;
  DivisionSeriesSet series;
};
constexpr BoxUnit MakeBoxUnit(ColourFormat src, ColourFormat dst, FourthByte fourthByte,
                              DivisionSeriesSet series) {
  return {src,        dst,   static_cast<int>(BytesOf(src)), static_cast<int>(BytesOf(dst)),
          fourthByte, series};
}

inline constexpr BoxUnit kBox24To24 =
    MakeBoxUnit(ColourFormat::kRgb24, ColourFormat::kRgb24, FourthByte::kNotStored,
                DivisionSeriesSet::kWithTwelveBySixteenTerm);
inline constexpr BoxUnit kBox24To32 =
    MakeBoxUnit(ColourFormat::kRgb24, ColourFormat::kRgb32, FourthByte::kOpaque,
                DivisionSeriesSet::kWithTwelveBySixteenTerm);
inline constexpr BoxUnit kBox32To24 =
    MakeBoxUnit(ColourFormat::kRgb32, ColourFormat::kRgb24, FourthByte::kNotStored,
                DivisionSeriesSet::kWithTwelveBySixteenTerm);
inline constexpr BoxUnit kBox32To32 =
    MakeBoxUnit(ColourFormat::kRgb32, ColourFormat::kRgb32, FourthByte::kSourceAverage,
                DivisionSeriesSet::kWithoutTwelveBySixteenTerm);

}  // namespace viru
