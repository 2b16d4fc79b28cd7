// The driver from 24-bit to 32-bit pixels. Every path but the box modes writes the
// fourth destination byte as kOpaqueFourth.
#include "box_resize.h"
#include "pair_driver.h"
#include "row_kernels_24_32.h"

namespace viru {

constexpr PairDriver kPair24To32{
    .src = ColourFormat::kRgb24,
    .dst = ColourFormat::kRgb32,
    // Never raised to the left region's end: where the regions overlap, the right
    // region's kernel writes last.
    .rightStart = &RightStartLast,
    .paths = kClampPaths,
    .equalWidthRow = &ConvertRow24To32,
    .gather = RowNearest24To32,
    .clamp = {{RowNearest24To32, RowHorz24To32, RowNearest24To32},
              {RowVert24To32, RowBilinear24To32, RowVert24To32},
              {RowNearest24To32, RowHorz24To32, RowNearest24To32}},
    // The top-right and bottom-right corners do not fade: every row of those bands
    // shows the nearest source pixel there.
    .background = {{RowEdgeTopLeft24To32, RowEdgeTopCenter24To32, RowNearest24To32},
                   {RowEdgeMiddleLeft24To32, RowBilinear24To32, RowEdgeMiddleRight24To32},
                   {RowEdgeBottomLeft24To32, RowEdgeBottomCenter24To32, RowNearest24To32}},
    .boxHead = &BoxResize24To32,
};

}  // namespace viru
