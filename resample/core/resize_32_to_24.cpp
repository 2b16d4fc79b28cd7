// The driver from 32-bit to 24-bit pixels. The fourth source byte never reaches the
// destination.
#include "box_resize.h"
#include "drivers.h"
#include "pair_driver.h"
#include "row_kernels_24_32.h"

namespace viru {
namespace {

constexpr PairDriver kPair32To24{
    Rgb32::kBytes,
    Rgb24::kBytes,
    // Raised to the left region's end and not clamped again: when every column lies
    // before the source the right region is empty.
    &RightStartRaised,
    {Path::kNearest, Path::kClamp, Path::kBackground, Path::kBox, Path::kBox, Path::kClamp,
     Path::kClamp},
    &ConvertRow32To24,
    Kernels32To24::kNearest,
    {{RowNearest24, RowHorz32To24, RowNearest24},
     {RowVert32To24, RowBilinear32To24, RowVert32To24},
     {RowNearest24, RowHorz32To24, RowNearest24}},
    {{RowEdgeTopLeft32To24, RowEdgeTopCenter32To24, RowNearest24},
     {RowEdgeMiddleLeft32To24, RowBilinear32To24, RowEdgeMiddleRight32To24},
     {RowEdgeBottomLeft32To24, RowEdgeBottomCenter32To24, RowNearest24}},
    nullptr,
    nullptr,
    &BoxResize32To24,
};

}  // namespace

void Resize32To24(const ResizeRequest& request) { RunPairDriver(kPair32To24, request); }

}  // namespace viru
