// The kernel paths that the drivers between 24-bit and 32-bit pixels share.
#pragma once

#include "pair_driver.h"
#include "row_kernel.h"

namespace viru {

// The clamp path: beyond the source edges the edge pixels continue. Outside rows
// interpolate only along the row, outside columns only between rows, and the corners
// copy their pixel.
template <class Src, class Dst>
constexpr PathKernels EdgeContinuingPath() {
  using K = row::Kernels<Src, Dst>;
  return {{K::kNearest, K::kHorizontal, K::kNearest},
          {K::kVertical, K::kBilinear, K::kVertical},
          {K::kNearest, K::kHorizontal, K::kNearest}};
}

// The background path between pixels of one format. The corners blend by the product of both
// weights; the bottom band computes what the top band computes (the driver hands it the last
// source row), and the right corners what the left corners compute (the trailing weights
// already are the source's share). The middle band's right region blends across the rows first.
template <class Src, class Dst>
constexpr PathKernels SameFormatBackgroundPath() {
  using K = row::Kernels<Src, Dst>;
  return {{K::kCorner, K::kAlongThenBackground, K::kCorner},
          {K::kBackgroundThenAcross, K::kBilinear, K::kAcrossThenBackground},
          {K::kCorner, K::kAlongThenBackground, K::kCorner}};
}

// The background path between 24-bit and 32-bit pixels: the corners blend in two steps,
// the middle band's right region blends like its left one (toward the background, then
// across the rows), and the top-right and bottom-right corners do not fade: every row of
// those bands shows the nearest source pixel there.
template <class Src, class Dst>
constexpr PathKernels Background24And32Path() {
  using K = row::Kernels<Src, Dst>;
  return {{K::kCornerInTwoSteps, K::kAlongThenBackground, K::kNearest},
          {K::kBackgroundThenAcross, K::kBilinear, K::kBackgroundThenAcross},
          {K::kCornerInTwoSteps, K::kAlongThenBackground, K::kNearest}};
}

}  // namespace viru
