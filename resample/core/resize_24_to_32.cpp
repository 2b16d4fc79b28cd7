// The driver from 24-bit to 32-bit pixels. Every path but the box modes writes the
// fourth destination byte as kOpaqueFourth.
#include "box_resize.h"
#include "pair_driver.h"
#include "paths_24_32.h"

namespace viru {

constexpr PairDriver kPair24To32{
    .src = ColourFormat::kRgb24,
    .dst = ColourFormat::kRgb32,
    // Never raised to the left region's end: where the regions overlap, the right
    // region's kernel writes last.
    .rightStart = &RightStartLast,
    .paths = kClampPaths,
    .equalWidthRow = &ConvertRow24To32,
    .gather = row::Kernels<Rgb24, Rgb32>::kNearest,
    .clamp = EdgeContinuingPath<Rgb24, Rgb32>(),
    .background = Background24And32Path<Rgb24, Rgb32>(),
    .boxHead = &BoxResize24To32,
};

}  // namespace viru
