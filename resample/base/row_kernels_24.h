// Interpolation row kernels for 24-bit to 24-bit pixels, instances of the row-kernel
// template. The per-channel blend and the edge formulas here are the reference that
// the kernels of every other pair follow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "row_kernel.h"

namespace viru {

using Kernels24To24 = row::Kernels<Rgb24, Rgb24>;

inline constexpr RowKernelRef RowEdgeTopLeft24To24 = Kernels24To24::kCorner;
inline constexpr RowKernelRef RowEdgeTopCenter24To24 = Kernels24To24::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeMiddleLeft24To24 = Kernels24To24::kBackgroundThenAcross;
inline constexpr RowKernelRef RowEdgeMiddleRight24To24 = Kernels24To24::kAcrossThenBackground;
// The bottom band computes what the top band computes (the driver hands it the last
// source row), and the right corners what the left corners compute (the trailing
// weights already are the source's share).
inline constexpr RowKernelRef RowEdgeTopRight24To24 = RowEdgeTopLeft24To24;
inline constexpr RowKernelRef RowEdgeBottomLeft24To24 = RowEdgeTopLeft24To24;
inline constexpr RowKernelRef RowEdgeBottomCenter24To24 = RowEdgeTopCenter24To24;
inline constexpr RowKernelRef RowEdgeBottomRight24To24 = RowEdgeTopLeft24To24;

// Interior and clamp-path kernels; they never read the background.
inline constexpr RowKernelRef RowBilinear24To24 = Kernels24To24::kBilinear;
inline constexpr RowKernelRef RowHorz24To24 = Kernels24To24::kHorizontal;
inline constexpr RowKernelRef RowVert24To24 = Kernels24To24::kVertical;
inline constexpr RowKernelRef RowNearest24 = Kernels24To24::kNearest;

// Nearest-neighbour gather of a whole row: the same per pixel as RowNearest24.
inline constexpr RowGatherKernel RowGather24To24 = &GatherRow<RowNearest24>;

}  // namespace viru
