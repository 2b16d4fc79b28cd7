// The driver from 32-bit to 32-bit pixels. It has no clamp path: every interpolating
// mode blends its edges toward the background, all four bytes of it.
#include "box_resize.h"
#include "drivers.h"
#include "pair_driver.h"
#include "row_kernels_32.h"

namespace viru {
namespace {

constexpr InteriorShortcuts kShortcuts32To32{RowHorz32To32, &RowVertDirect32To32};

constexpr PathKernels kBackgroundPath32To32{
    {RowEdgeTopLeft32To32, RowEdgeTopCenter32To32, RowEdgeTopRight32To32},
    {RowEdgeMiddleLeft32To32, RowBilinear32To32, RowEdgeMiddleRight32To32},
    {RowEdgeBottomLeft32To32, RowEdgeBottomCenter32To32, RowEdgeBottomRight32To32}};

constexpr PairDriver kPair32To32{
    Rgb32::kBytes,
    Rgb32::kBytes,
    &RightStartTrailing,
    {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBox, Path::kBox,
     Path::kBackground, Path::kBackground},
    &CopyRow<Rgb32::kBytes>,
    RowNearest32To32,
    {},  // no clamp path
    kBackgroundPath32To32,
    nullptr,
    &kShortcuts32To32,
    &BoxResize32To32,
};

}  // namespace

void Resize32To32(const ResizeRequest& request) { RunPairDriver(kPair32To32, request); }

}  // namespace viru
