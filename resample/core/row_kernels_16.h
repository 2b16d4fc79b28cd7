// Row kernels of the twelve pairs that have a 16-bit side. Each is an instance of the
// row-kernel template (row_kernel.h) on the pair's formats: 16-bit words are widened to
// 8-bit channels by a shift alone before blending and packed by dropping low bits after.
//
// The pairs from 16-bit to 24/32-bit pixels and 565 to 565 have a clamp path (nearest
// pixels around a bilinear interior); the pairs into 16-bit pixels draw every mode but 0
// with the background-blending kernels. In every pair a corner blends in two steps and
// the middle band's right region blends like its left one.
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

// From 16-bit to 24-bit and 32-bit pixels.

using Kernels555To24 = row::Kernels<Rgb555, Rgb24>;
inline constexpr RowKernelRef RowEdgeTopLeft555To24 = Kernels555To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter555To24 = Kernels555To24::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight555To24 = Kernels555To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft555To24 = Kernels555To24::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear555To24 = Kernels555To24::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight555To24 = Kernels555To24::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft555To24 = Kernels555To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter555To24 = Kernels555To24::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight555To24 = Kernels555To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowNearest555To24 = Kernels555To24::kNearest;
inline constexpr RowGatherKernel RowGather555To24 = &GatherRow<RowNearest555To24>;

using Kernels555To32 = row::Kernels<Rgb555, Rgb32>;
inline constexpr RowKernelRef RowEdgeTopLeft555To32 = Kernels555To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter555To32 = Kernels555To32::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight555To32 = Kernels555To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft555To32 = Kernels555To32::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear555To32 = Kernels555To32::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight555To32 = Kernels555To32::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft555To32 = Kernels555To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter555To32 = Kernels555To32::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight555To32 = Kernels555To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowNearest555To32 = Kernels555To32::kNearest;
inline constexpr RowGatherKernel RowGather555To32 = &GatherRow<RowNearest555To32>;

using Kernels565To24 = row::Kernels<Rgb565, Rgb24>;
inline constexpr RowKernelRef RowEdgeTopLeft565To24 = Kernels565To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter565To24 = Kernels565To24::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight565To24 = Kernels565To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft565To24 = Kernels565To24::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear565To24 = Kernels565To24::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight565To24 = Kernels565To24::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft565To24 = Kernels565To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter565To24 = Kernels565To24::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight565To24 = Kernels565To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowNearest565To24 = Kernels565To24::kNearest;
inline constexpr RowGatherKernel RowGather565To24 = &GatherRow<RowNearest565To24>;

using Kernels565To32 = row::Kernels<Rgb565, Rgb32>;
inline constexpr RowKernelRef RowEdgeTopLeft565To32 = Kernels565To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter565To32 = Kernels565To32::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight565To32 = Kernels565To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft565To32 = Kernels565To32::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear565To32 = Kernels565To32::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight565To32 = Kernels565To32::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft565To32 = Kernels565To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter565To32 = Kernels565To32::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight565To32 = Kernels565To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowNearest565To32 = Kernels565To32::kNearest;
inline constexpr RowGatherKernel RowGather565To32 = &GatherRow<RowNearest565To32>;

// RGB565 to RGB565: the kernels of 565 to 32 narrowed back to words; no corner kernel on
// the right of the top and bottom bands, which show the nearest source word.

using Kernels565To565 = row::Kernels<Rgb565, Rgb565>;
inline constexpr RowKernelRef RowEdgeTopLeft565To565 = Kernels565To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter565To565 = Kernels565To565::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeMiddleLeft565To565 = Kernels565To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear565To565 = Kernels565To565::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight565To565 = Kernels565To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft565To565 = Kernels565To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter565To565 = Kernels565To565::kAlongThenBackground;
// The source word itself, all 16 bits.
inline constexpr RowKernelRef RowNearest565To565 = RowCopyWords;
inline constexpr RowGatherKernel RowGather565To565 = &GatherRow<RowNearest565To565>;

// Into 16-bit pixels, from 24-bit, 32-bit and the other 16-bit formats. Each source format
// has kernels of its own for every region, since the source pixel size is part of each
// instance (the corner and middle-side kernels of a 24-bit and a 32-bit source compute
// the same but read a different number of bytes).

using Kernels24To555 = row::Kernels<Rgb24, Rgb555>;
inline constexpr RowKernelRef RowEdgeTopLeft24To555 = Kernels24To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter24To555 = Kernels24To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight24To555 = Kernels24To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft24To555 = Kernels24To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear24To555 = Kernels24To555::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight24To555 = Kernels24To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft24To555 = Kernels24To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter24To555 = Kernels24To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight24To555 = Kernels24To555::kCornerInTwoSteps;
inline constexpr RowGatherKernel RowGather24To555 = &GatherRow<Kernels24To555::kNearest>;

using Kernels24To565 = row::Kernels<Rgb24, Rgb565>;
inline constexpr RowKernelRef RowEdgeTopLeft24To565 = Kernels24To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter24To565 = Kernels24To565::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight24To565 = Kernels24To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft24To565 = Kernels24To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear24To565 = Kernels24To565::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight24To565 = Kernels24To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft24To565 = Kernels24To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter24To565 = Kernels24To565::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight24To565 = Kernels24To565::kCornerInTwoSteps;
inline constexpr RowGatherKernel RowGather24To565 = &GatherRow<Kernels24To565::kNearest>;

using Kernels32To555 = row::Kernels<Rgb32, Rgb555>;
inline constexpr RowKernelRef RowEdgeTopLeft32To555 = Kernels32To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter32To555 = Kernels32To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight32To555 = Kernels32To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft32To555 = Kernels32To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear32To555 = Kernels32To555::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight32To555 = Kernels32To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft32To555 = Kernels32To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter32To555 = Kernels32To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight32To555 = Kernels32To555::kCornerInTwoSteps;
inline constexpr RowGatherKernel RowGather32To555 = &GatherRow<Kernels32To555::kNearest>;

using Kernels32To565 = row::Kernels<Rgb32, Rgb565>;
inline constexpr RowKernelRef RowEdgeTopLeft32To565 = Kernels32To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter32To565 = Kernels32To565::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight32To565 = Kernels32To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft32To565 = Kernels32To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear32To565 = Kernels32To565::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight32To565 = Kernels32To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft32To565 = Kernels32To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter32To565 = Kernels32To565::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight32To565 = Kernels32To565::kCornerInTwoSteps;
inline constexpr RowGatherKernel RowGather32To565 = &GatherRow<Kernels32To565::kNearest>;

using Kernels555To555 = row::Kernels<Rgb555, Rgb555>;
inline constexpr RowKernelRef RowEdgeTopLeft555To555 = Kernels555To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter555To555 = Kernels555To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight555To555 = Kernels555To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft555To555 = Kernels555To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear555To555 = Kernels555To555::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight555To555 = Kernels555To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft555To555 = Kernels555To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter555To555 = Kernels555To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight555To555 = Kernels555To555::kCornerInTwoSteps;
// Mode 0 keeps every source word unchanged, bit 15 included.
inline constexpr RowGatherKernel RowGather555To555 = &GatherRow<RowCopyPixels<2>>;

using Kernels555To565 = row::Kernels<Rgb555, Rgb565>;
inline constexpr RowKernelRef RowEdgeTopLeft555To565 = Kernels555To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter555To565 = Kernels555To565::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight555To565 = Kernels555To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft555To565 = Kernels555To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear555To565 = Kernels555To565::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight555To565 = Kernels555To565::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft555To565 = Kernels555To565::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter555To565 = Kernels555To565::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight555To565 = Kernels555To565::kCornerInTwoSteps;
inline constexpr RowGatherKernel RowGather555To565 = &GatherRow<Kernels555To565::kNearest>;

using Kernels565To555 = row::Kernels<Rgb565, Rgb555>;
inline constexpr RowKernelRef RowEdgeTopLeft565To555 = Kernels565To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter565To555 = Kernels565To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight565To555 = Kernels565To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeMiddleLeft565To555 = Kernels565To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear565To555 = Kernels565To555::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight565To555 = Kernels565To555::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft565To555 = Kernels565To555::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeBottomCenter565To555 = Kernels565To555::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight565To555 = Kernels565To555::kCornerInTwoSteps;
inline constexpr RowGatherKernel RowGather565To555 = &GatherRow<Kernels565To555::kNearest>;

}  // namespace viru
