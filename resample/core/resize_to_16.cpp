// The drivers into 16-bit pixels, from 24-bit, 32-bit and the other 16-bit format
// (RGB565 to RGB565 has a driver of its own). They know two paths: nearest neighbour in
// mode 0, and the background-blending kernels for every other mode, so modes 1 and 5
// blend their edges toward the background too, each on the tables of its own mode (the
// field pairs' bottom band with its weights complemented, see Path::kFieldsBackground).
// RGB555 to RGB555 keeps its source words unchanged in mode 0, bit 15 included.
#include "box_modes_as_bilinear.h"
#include "drivers.h"
#include "pair_driver.h"
#include "row_kernels_16.h"

namespace viru {

constexpr PairDriver kPair24To555{
    .src = ColourFormat::kRgb24,
    .dst = ColourFormat::kRgb555,
    // The last column in the right region, which may start before the left
    // one ends: the overlapping columns are drawn twice, alike.
    .rightStart = &RightStartLast,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow24To555,
    .gather = Kernels24To555::kNearest,
    .background = {{RowEdgeTopLeft24To555, RowEdgeTopCenter24To555, RowEdgeTopRight24To555},
                   {RowEdgeMiddleLeft24To555, RowBilinear24To555, RowEdgeMiddleRight24To555},
                   {RowEdgeBottomLeft24To555, RowEdgeBottomCenter24To555,
                    RowEdgeBottomRight24To555}},
};

constexpr PairDriver kPair24To565{
    .src = ColourFormat::kRgb24,
    .dst = ColourFormat::kRgb565,
    // The last column in the right region, which may start before the left
    // one ends: the overlapping columns are drawn twice, alike.
    .rightStart = &RightStartLast,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow24To565,
    .gather = Kernels24To565::kNearest,
    .background = {{RowEdgeTopLeft24To565, RowEdgeTopCenter24To565, RowEdgeTopRight24To565},
                   {RowEdgeMiddleLeft24To565, RowBilinear24To565, RowEdgeMiddleRight24To565},
                   {RowEdgeBottomLeft24To565, RowEdgeBottomCenter24To565,
                    RowEdgeBottomRight24To565}},
};

constexpr PairDriver kPair32To555{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb555,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow32To555,
    .gather = Kernels32To555::kNearest,
    .background = {{RowEdgeTopLeft32To555, RowEdgeTopCenter32To555, RowEdgeTopRight32To555},
                   {RowEdgeMiddleLeft32To555, RowBilinear32To555, RowEdgeMiddleRight32To555},
                   {RowEdgeBottomLeft32To555, RowEdgeBottomCenter32To555,
                    RowEdgeBottomRight32To555}},
};

constexpr PairDriver kPair32To565{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb565,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow32To565,
    .gather = Kernels32To565::kNearest,
    .background = {{RowEdgeTopLeft32To565, RowEdgeTopCenter32To565, RowEdgeTopRight32To565},
                   {RowEdgeMiddleLeft32To565, RowBilinear32To565, RowEdgeMiddleRight32To565},
                   {RowEdgeBottomLeft32To565, RowEdgeBottomCenter32To565,
                    RowEdgeBottomRight32To565}},
};

constexpr PairDriver kPair555To555{
    .src = ColourFormat::kRgb555,
    .dst = ColourFormat::kRgb555,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &CopyRow<Rgb555::kBytes>,
    .gather = RowCopyWords,
    .background = {{RowEdgeTopLeft555To555, RowEdgeTopCenter555To555, RowEdgeTopRight555To555},
                   {RowEdgeMiddleLeft555To555, RowBilinear555To555, RowEdgeMiddleRight555To555},
                   {RowEdgeBottomLeft555To555, RowEdgeBottomCenter555To555,
                    RowEdgeBottomRight555To555}},
};

constexpr PairDriver kPair555To565{
    .src = ColourFormat::kRgb555,
    .dst = ColourFormat::kRgb565,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow555To565,
    .gather = Kernels555To565::kNearest,
    .background = {{RowEdgeTopLeft555To565, RowEdgeTopCenter555To565, RowEdgeTopRight555To565},
                   {RowEdgeMiddleLeft555To565, RowBilinear555To565, RowEdgeMiddleRight555To565},
                   {RowEdgeBottomLeft555To565, RowEdgeBottomCenter555To565,
                    RowEdgeBottomRight555To565}},
};

constexpr PairDriver kPair565To555{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb555,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow565To555,
    .gather = Kernels565To555::kNearest,
    .background = {{RowEdgeTopLeft565To555, RowEdgeTopCenter565To555, RowEdgeTopRight565To555},
                   {RowEdgeMiddleLeft565To555, RowBilinear565To555, RowEdgeMiddleRight565To555},
                   {RowEdgeBottomLeft565To555, RowEdgeBottomCenter565To555,
                    RowEdgeBottomRight565To555}},
};

void Resize24To555(const ResizeRequest& request) {
  RunPairDriver(kPair24To555, BoxModesAsBilinear(request));
}

void Resize24To565(const ResizeRequest& request) {
  RunPairDriver(kPair24To565, BoxModesAsBilinear(request));
}

void Resize32To555(const ResizeRequest& request) {
  RunPairDriver(kPair32To555, BoxModesAsBilinear(request));
}

void Resize32To565(const ResizeRequest& request) {
  RunPairDriver(kPair32To565, BoxModesAsBilinear(request));
}

void Resize555To555(const ResizeRequest& request) {
  RunPairDriver(kPair555To555, BoxModesAsBilinear(request));
}

void Resize555To565(const ResizeRequest& request) {
  RunPairDriver(kPair555To565, BoxModesAsBilinear(request));
}

void Resize565To555(const ResizeRequest& request) {
  RunPairDriver(kPair565To555, BoxModesAsBilinear(request));
}

}  // namespace viru
