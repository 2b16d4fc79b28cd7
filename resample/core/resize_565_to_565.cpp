// The driver from RGB565 to RGB565: the clamp and background paths of 565 to 32, each
// result narrowed back to a word. It stands apart from the other 16-bit destinations:
// modes 1, 5 and 6 keep the clamp path, mode 0 copies whole rows as they are, and the
// right region of the top and bottom bands shows the nearest source word on every row.
#include "box_modes_as_bilinear.h"
#include "drivers.h"
#include "pair_driver.h"
#include "row_kernels_16.h"

namespace viru {

constexpr PairDriver kPair565To565{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb565,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &CopyRow<Rgb565::kBytes>,
    .gather = RowNearest565To565,
    .clamp = {{RowNearest565To565, RowNearest565To565, RowNearest565To565},
              {RowNearest565To565, RowBilinear565To565, RowNearest565To565},
              {RowNearest565To565, RowNearest565To565, RowNearest565To565}},
    .background = {{RowEdgeTopLeft565To565, RowEdgeTopCenter565To565, RowNearest565To565},
                   {RowEdgeMiddleLeft565To565, RowBilinear565To565, RowEdgeMiddleRight565To565},
                   {RowEdgeBottomLeft565To565, RowEdgeBottomCenter565To565, RowNearest565To565}},
};

void Resize565To565(const ResizeRequest& request) {
  RunPairDriver(kPair565To565, BoxModesAsBilinear(request));
}

}  // namespace viru
