// The driver from 32-bit to 32-bit pixels. It has no clamp path: every interpolating
// mode blends its edges toward the background, all four bytes of it.
#include "box_resize.h"
#include "pair_driver.h"
#include "row_kernels_32.h"

namespace viru {
namespace {

constexpr InteriorShortcuts kShortcuts32To32{RowHorz32To32, &RowVertDirect32To32};

constexpr PathKernels kBackgroundPath32To32{
    {RowEdgeTopLeft32To32, RowEdgeTopCenter32To32, RowEdgeTopRight32To32},
    {RowEdgeMiddleLeft32To32, RowBilinear32To32, RowEdgeMiddleRight32To32},
    {RowEdgeBottomLeft32To32, RowEdgeBottomCenter32To32, RowEdgeBottomRight32To32}};

}  // namespace

constexpr PairDriver kPair32To32{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb32,
    .rightStart = &RightStartTrailing,
    .paths = kBackgroundPaths,
    .equalWidthRow = &CopyRow<Rgb32::kBytes>,
    .gather = RowNearest32To32,
    .background = kBackgroundPath32To32,
    .shortcuts = &kShortcuts32To32,
    .boxHead = &BoxResize32To32,
};

}  // namespace viru
