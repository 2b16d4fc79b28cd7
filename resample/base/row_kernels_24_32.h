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

inline constexpr RowKernelRef RowEdgeTopLeft24To32 = Kernels24To32::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter24To32 = Kernels24To32::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeMiddleLeft24To32 = Kernels24To32::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear24To32 = Kernels24To32::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight24To32 = Kernels24To32::kBackgroundThenAcross;
// The bottom band computes what the top band computes, on the last source row.
inline constexpr RowKernelRef RowEdgeBottomLeft24To32 = RowEdgeTopLeft24To32;
inline constexpr RowKernelRef RowEdgeBottomCenter24To32 = RowEdgeTopCenter24To32;
inline constexpr RowKernelRef RowHorz24To32 = Kernels24To32::kHorizontal;
inline constexpr RowKernelRef RowVert24To32 = Kernels24To32::kVertical;
// The nearest source pixel, for mode 0 and for the regions that show it unblended.
inline constexpr RowKernelRef RowNearest24To32 = Kernels24To32::kNearest;

inline constexpr RowKernelRef RowEdgeTopLeft32To24 = Kernels32To24::kCornerInTwoSteps;
inline constexpr RowKernelRef RowEdgeTopCenter32To24 = Kernels32To24::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeMiddleLeft32To24 = Kernels32To24::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear32To24 = Kernels32To24::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight32To24 = Kernels32To24::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeBottomLeft32To24 = RowEdgeTopLeft32To24;
inline constexpr RowKernelRef RowEdgeBottomCenter32To24 = RowEdgeTopCenter32To24;
inline constexpr RowKernelRef RowHorz32To24 = Kernels32To24::kHorizontal;
inline constexpr RowKernelRef RowVert32To24 = Kernels32To24::kVertical;
inline constexpr RowKernelRef RowNearest32To24 = Kernels32To24::kNearest;

// Nearest-neighbour gathers of a whole row (mode 0, unequal widths).
inline constexpr RowGatherKernel RowGather24To32 = &GatherRow<RowNearest24To32>;
inline constexpr RowGatherKernel RowGather32To24 = &GatherRow<RowNearest32To24>;

}  // namespace viru
