// The two paths of the pairs with a 16-bit side, built from their one recipe
// (SixteenBitKernels in row_kernels_16.h).
#pragma once

#include "pair_driver.h"
#include "row_kernels_16.h"

namespace viru {

// The background-blending kernels of every band and region.
template <class Src, class Dst>
constexpr PathKernels SixteenBitBackgroundPath() {
  using K = SixteenBitKernels<Src, Dst>;
  return {{K::kCorner, K::kEdgeCentre, K::kCorner},
          {K::kEdgeSide, K::kBilinear, K::kEdgeSide},
          {K::kCorner, K::kEdgeCentre, K::kCorner}};
}

// The clamp path: `nearest` in every region but the middle band's centre.
template <class Src, class Dst>
constexpr PathKernels SixteenBitClampPath(
    RowKernelRef nearest = SixteenBitKernels<Src, Dst>::kNearest) {
  using K = SixteenBitKernels<Src, Dst>;
  return {
      {nearest, nearest, nearest}, {nearest, K::kBilinear, nearest}, {nearest, nearest, nearest}};
}

}  // namespace viru
