// Row kernels of the 32-bit to 32-bit pair: the formulas of the 24-bit to 24-bit
// kernels on all four bytes of a pixel. The fourth byte is a channel like B, G and R,
// interpolated between source pixels and blended with the background's fourth byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "row_kernel.h"

namespace viru {

using Kernels32To32 = row::Kernels<Rgb32, Rgb32>;

inline constexpr RowKernelRef RowEdgeTopLeft32To32 = Kernels32To32::kCorner;
inline constexpr RowKernelRef RowEdgeTopCenter32To32 = Kernels32To32::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeTopRight32To32 = Kernels32To32::kCorner;
inline constexpr RowKernelRef RowEdgeMiddleLeft32To32 = Kernels32To32::kBackgroundThenAcross;
inline constexpr RowKernelRef RowBilinear32To32 = Kernels32To32::kBilinear;
inline constexpr RowKernelRef RowEdgeMiddleRight32To32 = Kernels32To32::kAcrossThenBackground;
inline constexpr RowKernelRef RowEdgeBottomLeft32To32 = Kernels32To32::kCorner;
inline constexpr RowKernelRef RowEdgeBottomCenter32To32 = Kernels32To32::kAlongThenBackground;
inline constexpr RowKernelRef RowEdgeBottomRight32To32 = Kernels32To32::kCorner;
// The middle band's centre region on rows whose weight is 0 or 255: one source row only.
inline constexpr RowKernelRef RowHorz32To32 = Kernels32To32::kHorizontal;
inline constexpr RowKernelRef RowNearest32To32 = Kernels32To32::kNearest;

inline constexpr RowGatherKernel RowGather32To32 = &GatherRow<RowNearest32To32>;

// Vertical blend without a column table: pixel j of the run blends source column j of
// srcRow with the same column one row further. Serves the middle band when the columns
// map one to one.
inline void RowVertDirect32To32(unsigned char* dst, const unsigned char* srcRow,
                                const unsigned char* /*background*/, std::size_t srcStride,
                                std::uint32_t rowEntry, std::uint32_t count) {
  for (std::size_t b = 0; b < std::size_t{4} * count; ++b) {
    const int wr = ByteOf(rowEntry, static_cast<int>(b % 4));
    dst[b] = static_cast<unsigned char>(blend(srcRow[b], srcRow[srcStride + b], wr));
  }
}

}  // namespace viru
