// The driver from 32-bit to 24-bit pixels. The fourth source byte never reaches the
// destination.
#include "box_resize.h"
#include "pair_driver.h"
#include "paths_24_32.h"

namespace viru {

constexpr PairDriver kPair32To24{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb24,
    // Raised to the left region's end and not clamped again: when every column lies
    // before the source the right region is empty.
    .rightStart = &RightStartRaised,
    .paths = kClampPaths,
    .equalWidthRow = &ConvertRow32To24,
    .gather = row::Kernels<Rgb32, Rgb24>::kNearest,
    .clamp = EdgeContinuingPath<Rgb32, Rgb24>(),
    .background = Background24And32Path<Rgb32, Rgb24>(),
    .boxHead = &BoxResize32To24,
};

}  // namespace viru
