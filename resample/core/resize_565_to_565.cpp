// The driver from RGB565 to RGB565: the clamp and background paths of 565 to 32, each
// result narrowed back to a word. It stands apart from the other 16-bit destinations:
// modes 1, 5 and 6 keep the clamp path, mode 0 copies whole rows as they are, and the
// right region of the top and bottom bands shows the nearest source word on every row.
#include "pair_driver.h"
#include "sixteen_bit_paths.h"

namespace viru {

namespace {
using K565 = SixteenBitKernels<Rgb565, Rgb565>;
}  // namespace

constexpr PairDriver kPair565To565{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb565,
    .rightStart = SixteenBitRightStart<Rgb565, Rgb565>(),
    .paths = kClampPaths,
    .equalWidthRow = &CopyRow<Rgb565::kBytes>,
    .gather = RowCopyWords,
    .clamp = SixteenBitClampPath<Rgb565, Rgb565>(RowCopyWords),
    .background = {{K565::kCorner, K565::kEdgeCentre, RowCopyWords},
                   {K565::kEdgeSide, K565::kBilinear, K565::kEdgeSide},
                   {K565::kCorner, K565::kEdgeCentre, RowCopyWords}},
};

}  // namespace viru
