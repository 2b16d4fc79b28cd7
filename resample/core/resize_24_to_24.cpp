// The driver from 24-bit to 24-bit pixels. Its kernels are the reference that the
// kernels of every other pair follow.
#include "box_resize.h"
#include "pair_driver.h"
#include "paths_24_32.h"

namespace viru {
namespace {
using K = row::Kernels<Rgb24, Rgb24>;
}  // namespace

constexpr PairDriver kPair24To24{
    .src = ColourFormat::kRgb24,
    .dst = ColourFormat::kRgb24,
    .rightStart = &RightStartRaisedThenLast,
    .paths = kClampPaths,
    .equalWidthRow = &CopyRow<Rgb24::kBytes>,
    .gather = K::kNearest,
    .clamp = EdgeContinuingPath<Rgb24, Rgb24>(),
    .background = SameFormatBackgroundPath<Rgb24, Rgb24>(),
    // The first and last rows show the right end of the source unblended.
    .endRowsRight = K::kNearest,
    .boxHead = &BoxResize24To24,
};

}  // namespace viru
