// The two paths of the pairs with a 16-bit side, built from their one recipe
// (SixteenBitKernels in row_kernels_16.h), and their driver records.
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

// What the record of a pair with a 16-bit side states of its own; the rest follows from
// its formats (SixteenBitPairDriver).
struct SixteenBitOwnRules {
  RightStartRule rightStart;
};

// The record of every pair with a 16-bit side but RGB565 to RGB565, which has one of its
// own (resize_565_to_565.cpp). Into 16-bit pixels (resize_to_16.cpp) every interpolating
// mode blends toward the background, the field pairs' bottom band with its weights
// complemented, and equal formats gather their words unchanged; from 16-bit pixels
// (resize_16_to_24_32.cpp) modes 1, 5 and 6 take the clamp path.
template <class Src, class Dst>
constexpr PairDriver SixteenBitPairDriver(SixteenBitOwnRules own) {
  constexpr bool kIntoWords = IsWordFormat(Dst::kColour);
  PairDriver record{
      .src = Src::kColour,
      .dst = Dst::kColour,
      .rightStart = own.rightStart,
      .paths = kIntoWords ? ModePaths{Path::kBackground, Path::kBackground, Path::kFieldsBackground,
                                      Path::kBackground}
                          : kClampPaths,
      .equalWidthRow = EqualWidthRowOf<Src, Dst>(),
      .gather = Src::kColour == Dst::kColour ? RowCopyWords : SixteenBitKernels<Src, Dst>::kNearest,
      .background = SixteenBitBackgroundPath<Src, Dst>(),
  };
  if constexpr (!kIntoWords) record.clamp = SixteenBitClampPath<Src, Dst>();
  return record;
}

}  // namespace viru
