// Row kernels of the twelve pairs that have a 16-bit side. Each is an instance of the
// row-kernel template (row_kernel.h) on the pair's formats: 16-bit words are widened to
// 8-bit channels by a shift alone before blending and packed by dropping low bits after.
//
// The pairs from 16-bit to 24/32-bit pixels and 565 to 565 have a clamp path (nearest
// pixels around a bilinear interior); the pairs into 16-bit pixels draw every mode but 0
// with the background-blending kernels.
//
// Bit 15 of an RGB555 destination is the lowest bit of the fourth channel: from a 32-bit
// source the blended X byte, otherwise set (pixel_formats.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "row_kernel.h"

namespace viru {

// A whole-pixel copy: the nearest rows of the pairs that keep their source words
// unchanged, bit 15 of RGB555 included.
template <std::uint32_t kBytes>
void RowCopyPixels(unsigned char* dst, const unsigned char* srcRow,
                   const unsigned char* /*background*/, const SrcOffset* colOffsets,
                   const std::uint32_t* /*colEntries*/, std::size_t /*srcStride*/,
                   std::uint32_t /*rowEntry*/, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i)
    for (std::uint32_t b = 0; b < kBytes; ++b) dst[kBytes * i + b] = srcRow[colOffsets[i] + b];
}
// The word copy as drivers name it; its twin is the same for every 16-bit pair.
inline constexpr RowKernelRef RowCopyWords{&RowCopyPixels<2>, RowKernelKind::kCopyWords, 0};

// Every pair with a 16-bit side draws its regions by one recipe, stated once here: the four
// corners blend in two steps, the top and bottom centres along the row and then toward the
// background, both sides of the middle band toward the background and then across the rows, the
// interior bilinearly; nearest-neighbour regions show the nearest source pixel. The drivers
// (resize_16_bit_pairs.cpp, resize_565_to_565.cpp) take their kernels from it. Each source format
// has kernels of its own, since the source pixel size is part of each instance.
template <class Src, class Dst>
struct SixteenBitKernels {
  using K = row::Kernels<Src, Dst>;
  static constexpr RowKernelRef kCorner = K::kCornerInTwoSteps;
  static constexpr RowKernelRef kEdgeCentre = K::kAlongThenBackground;
  static constexpr RowKernelRef kEdgeSide = K::kBackgroundThenAcross;
  static constexpr RowKernelRef kBilinear = K::kBilinear;
  static constexpr RowKernelRef kNearest = K::kNearest;
};

}  // namespace viru
