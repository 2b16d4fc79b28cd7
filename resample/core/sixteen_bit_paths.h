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

// Where the right region of a pair with a 16-bit side starts (RightStartRule), from its
// formats: into 24-bit pixels up to the last column, never before the left region ends
// (when every column lies before the source the right region is empty); from 24-bit
// pixels into 16-bit ones up to the last column, possibly before the left region ends
// (the overlapping columns are drawn twice, alike); every other pair the trailing columns
// only. Each keeps the right region empty where the last column lies inside the source.
template <class Src, class Dst>
constexpr RightStartRule SixteenBitRightStart() {
  if constexpr (Dst::kColour == ColourFormat::kRgb24) return &RightStartRaised;
  else if constexpr (Src::kColour == ColourFormat::kRgb24) return &RightStartLast;
  else return &RightStartTrailing;
}

// The record of every pair with a 16-bit side but RGB565 to RGB565, which has one of its own
// (resize_565_to_565.cpp).
// - Into 16-bit pixels, from 24-bit, 32-bit and the other 16-bit format: nearest neighbour in
//   mode 0 and the background-blending kernels for every other mode, so modes 1 and 5 blend their
//   edges toward the background too, each on the tables of its own mode (the field pairs' bottom
//   band with its weights complemented, see Path::kFieldsBackground). RGB555 to RGB555 keeps its
//   source words unchanged in mode 0, bit 15 included.
// - From 16-bit to 24-bit and 32-bit pixels: modes 1, 5 and 6 take the clamp path, which shows
//   the nearest source pixel in every region but the middle band's centre; mode 2 blends every
//   edge toward the background, all four corners included, on every row of its bands. Every path
//   into a 32-bit pixel writes its fourth byte 0xFF.
template <class Src, class Dst>
constexpr PairDriver SixteenBitPairDriver() {
  constexpr bool kIntoWords = IsWordFormat(Dst::kColour);
  PairDriver record{
      .src = Src::kColour,
      .dst = Dst::kColour,
      .rightStart = SixteenBitRightStart<Src, Dst>(),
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
