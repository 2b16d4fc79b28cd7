// Interpolation row kernels for 24-bit to 24-bit pixels, instances of the row-kernel
// template. The per-channel blend and the edge formulas here are the reference that
// the kernels of every other pair follow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "row_kernel.h"

namespace viru {

using Kernels24To24 = row::Kernels<Rgb24, Rgb24>;

inline constexpr RowKernelFn RowEdgeTopLeft24To24 = Kernels24To24::kCorner;
inline constexpr RowKernelFn RowEdgeTopCenter24To24 = Kernels24To24::kAlongThenBackground;
inline constexpr RowKernelFn RowEdgeMiddleLeft24To24 = Kernels24To24::kBackgroundThenAcross;
inline constexpr RowKernelFn RowEdgeMiddleRight24To24 = Kernels24To24::kAcrossThenBackground;
// The bottom band computes what the top band computes (the driver hands it the last
// source row), and the right corners what the left corners compute (the trailing
// weights already are the source's share).
inline constexpr RowKernelFn RowEdgeTopRight24To24 = RowEdgeTopLeft24To24;
inline constexpr RowKernelFn RowEdgeBottomLeft24To24 = RowEdgeTopLeft24To24;
inline constexpr RowKernelFn RowEdgeBottomCenter24To24 = RowEdgeTopCenter24To24;
inline constexpr RowKernelFn RowEdgeBottomRight24To24 = RowEdgeTopLeft24To24;

// Interior and clamp-path kernels; they never read the background.
inline constexpr RowKernelFn RowBilinear24To24 = Kernels24To24::kBilinear;
inline constexpr RowKernelFn RowHorz24To24 = Kernels24To24::kHorizontal;
inline constexpr RowKernelFn RowVert24To24 = Kernels24To24::kVertical;
// Reads bytes 0-2 of each source pixel only, so it serves 4-byte sources as well.
inline constexpr RowKernelFn RowNearest24 = Kernels24To24::kNearest;

// Nearest-neighbour gather of a whole row: the same per pixel as RowNearest24.
inline constexpr RowGatherKernel RowGather24To24 = &GatherRow<RowNearest24>;

}  // namespace viru
