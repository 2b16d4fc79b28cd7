// The driver from 24-bit to 24-bit pixels.
#include "box_resize.h"
#include "pair_driver.h"
#include "row_kernels_24.h"

namespace viru {

constexpr PairDriver kPair24To24{
    .src = ColourFormat::kRgb24,
    .dst = ColourFormat::kRgb24,
    .rightStart = &RightStartRaisedThenLast,
    .paths = kClampPaths,
    .equalWidthRow = &CopyRow<Rgb24::kBytes>,
    .gather = RowNearest24,
    // Beyond the source edges the edge pixels continue: outside rows interpolate only
    // along the row, outside columns only between rows, and the corners copy their pixel.
    .clamp = {{RowNearest24, RowHorz24To24, RowNearest24},
              {RowVert24To24, RowBilinear24To24, RowVert24To24},
              {RowNearest24, RowHorz24To24, RowNearest24}},
    .background = {{RowEdgeTopLeft24To24, RowEdgeTopCenter24To24, RowEdgeTopRight24To24},
                   {RowEdgeMiddleLeft24To24, RowBilinear24To24, RowEdgeMiddleRight24To24},
                   {RowEdgeBottomLeft24To24, RowEdgeBottomCenter24To24, RowEdgeBottomRight24To24}},
    // The first and last rows show the right end of the source unblended.
    .endRowsRight = RowNearest24,
    .boxHead = &BoxResize24To24,
};

}  // namespace viru
