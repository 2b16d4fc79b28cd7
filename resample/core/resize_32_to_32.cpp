// The driver from 32-bit to 32-bit pixels: the formulas of the 24-bit to 24-bit kernels
// on all four bytes of a pixel, the fourth interpolated between source pixels and blended
// with the background's fourth byte like B, G and R. It has no clamp path: every
// interpolating mode blends its edges toward the background, all four bytes of it.
#include "box_resize.h"
#include "pair_driver.h"
#include "paths_24_32.h"
#include "row_kernels_32.h"

namespace viru {
namespace {

using K = row::Kernels<Rgb32, Rgb32>;

// The middle band's centre region on rows whose weight is 0 or 255 reads one source row
// only.
constexpr InteriorShortcuts kShortcuts32To32{K::kHorizontal, &RowVertDirect32To32};

}  // namespace

constexpr PairDriver kPair32To32{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb32,
    .rightStart = &RightStartTrailing,
    .paths = kBackgroundPaths,
    .equalWidthRow = &CopyRow<Rgb32::kBytes>,
    .gather = K::kNearest,
    .background = SameFormatBackgroundPath<Rgb32, Rgb32>(),
    .shortcuts = &kShortcuts32To32,
    .boxHead = &BoxResize32To32,
};

}  // namespace viru
