// Row kernels of the two pairs between 24-bit and 32-bit pixels. Both compute only
// B, G and R: a 32-bit source's fourth byte never reaches a 24-bit destination, and a
// 32-bit destination's fourth byte is always kOpaqueFourth. Against the 24-bit to
// 24-bit kernels, a corner blends in two steps and the middle band's right region
// blends along the rows first, exactly like its left region.
#pragma once

#include <cstdint>

#include "row_kernel.h"
#include "row_kernels_24.h"

namespace viru {

using Kernels24To32 = row::Kernels<Rgb24, Rgb32>;
using Kernels32To24 = row::Kernels<Rgb32, Rgb24>;

inline constexpr RowKernel24 RowEdgeTopLeft24To32 = Kernels24To32::kCornerInTwoSteps;
inline constexpr RowKernel24 RowEdgeTopCenter24To32 = Kernels24To32::kAlongThenBackground;
inline constexpr RowKernel24 RowEdgeMiddleLeft24To32 = Kernels24To32::kBackgroundThenAcross;
inline constexpr RowKernel24 RowBilinear24To32 = Kernels24To32::kBilinear;
inline constexpr RowKernel24 RowEdgeMiddleRight24To32 = Kernels24To32::kBackgroundThenAcross;
// The bottom band computes what the top band computes, on the last source row.
inline constexpr RowKernel24 RowEdgeBottomLeft24To32 = RowEdgeTopLeft24To32;
inline constexpr RowKernel24 RowEdgeBottomCenter24To32 = RowEdgeTopCenter24To32;
inline constexpr RowKernel24 RowHorz24To32 = Kernels24To32::kHorizontal;
inline constexpr RowKernel24 RowVert24To32 = Kernels24To32::kVertical;
// The nearest source pixel, for mode 0 and for the regions that show it unblended.
inline constexpr RowKernel24 RowNearest24To32 = Kernels24To32::kNearest;

inline constexpr RowKernel24 RowEdgeTopLeft32To24 = Kernels32To24::kCornerInTwoSteps;
inline constexpr RowKernel24 RowEdgeTopCenter32To24 = Kernels32To24::kAlongThenBackground;
inline constexpr RowKernel24 RowEdgeMiddleLeft32To24 = Kernels32To24::kBackgroundThenAcross;
inline constexpr RowKernel24 RowBilinear32To24 = Kernels32To24::kBilinear;
inline constexpr RowKernel24 RowEdgeMiddleRight32To24 = Kernels32To24::kBackgroundThenAcross;
inline constexpr RowKernel24 RowEdgeBottomLeft32To24 = RowEdgeTopLeft32To24;
inline constexpr RowKernel24 RowEdgeBottomCenter32To24 = RowEdgeTopCenter32To24;
inline constexpr RowKernel24 RowHorz32To24 = Kernels32To24::kHorizontal;
inline constexpr RowKernel24 RowVert32To24 = Kernels32To24::kVertical;
// The nearest regions of this pair run RowNearest24, which reads bytes 0-2 of each pixel.

// Nearest-neighbour gathers of a whole row (mode 0, unequal widths).
inline constexpr RowGatherKernel RowGather24To32 = &GatherRow<RowNearest24To32>;
inline constexpr RowGatherKernel RowGather32To24 = &GatherRow<Kernels32To24::kNearest>;

}  // namespace viru
