// The driver from 32-bit to 24-bit pixels. The fourth source byte never reaches the
// destination.
#include "box_resize.h"
#include "pair_driver.h"
#include "row_kernels_24_32.h"

namespace viru {

constexpr PairDriver kPair32To24{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb24,
    // Raised to the left region's end and not clamped again: when every column lies
    // before the source the right region is empty.
    .rightStart = &RightStartRaised,
    .paths = kClampPaths,
    .equalWidthRow = &ConvertRow32To24,
    .gather = RowNearest32To24,
    .clamp = {{RowNearest32To24, RowHorz32To24, RowNearest32To24},
              {RowVert32To24, RowBilinear32To24, RowVert32To24},
              {RowNearest32To24, RowHorz32To24, RowNearest32To24}},
    .background = {{RowEdgeTopLeft32To24, RowEdgeTopCenter32To24, RowNearest32To24},
                   {RowEdgeMiddleLeft32To24, RowBilinear32To24, RowEdgeMiddleRight32To24},
                   {RowEdgeBottomLeft32To24, RowEdgeBottomCenter32To24, RowNearest32To24}},
    .boxHead = &BoxResize32To24,
};

}  // namespace viru
