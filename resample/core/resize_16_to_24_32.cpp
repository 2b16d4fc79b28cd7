// The drivers from 16-bit to 24-bit and 32-bit pixels. Modes 1, 5 and 6 take the clamp
// path, which shows the nearest source pixel in every region but the middle band's
// centre; mode 2 blends every edge toward the background, all four corners included, on
// every row of its bands. Every path into a 32-bit pixel writes its fourth byte 0xFF.
#include "box_modes_as_bilinear.h"
#include "drivers.h"
#include "pair_driver.h"
#include "sixteen_bit_paths.h"

namespace viru {

constexpr PairDriver kPair555To24{
    .src = ColourFormat::kRgb555,
    .dst = ColourFormat::kRgb24,
    // The last column in the right region, which never starts before the left one
    // ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow555To24,
    .gather = SixteenBitKernels<Rgb555, Rgb24>::kNearest,
    .clamp = SixteenBitClampPath<Rgb555, Rgb24>(),
    .background = SixteenBitBackgroundPath<Rgb555, Rgb24>(),
};

constexpr PairDriver kPair555To32{
    .src = ColourFormat::kRgb555,
    .dst = ColourFormat::kRgb32,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow555To32,
    .gather = SixteenBitKernels<Rgb555, Rgb32>::kNearest,
    .clamp = SixteenBitClampPath<Rgb555, Rgb32>(),
    .background = SixteenBitBackgroundPath<Rgb555, Rgb32>(),
};

constexpr PairDriver kPair565To24{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb24,
    // The last column in the right region, which never starts before the left one
    // ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow565To24,
    .gather = SixteenBitKernels<Rgb565, Rgb24>::kNearest,
    .clamp = SixteenBitClampPath<Rgb565, Rgb24>(),
    .background = SixteenBitBackgroundPath<Rgb565, Rgb24>(),
};

constexpr PairDriver kPair565To32{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb32,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow565To32,
    .gather = SixteenBitKernels<Rgb565, Rgb32>::kNearest,
    .clamp = SixteenBitClampPath<Rgb565, Rgb32>(),
    .background = SixteenBitBackgroundPath<Rgb565, Rgb32>(),
};

void Resize555To24(const ResizeRequest& request) {
  RunPairDriver(kPair555To24, BoxModesAsBilinear(request));
}

void Resize555To32(const ResizeRequest& request) {
  RunPairDriver(kPair555To32, BoxModesAsBilinear(request));
}

void Resize565To24(const ResizeRequest& request) {
  RunPairDriver(kPair565To24, BoxModesAsBilinear(request));
}

void Resize565To32(const ResizeRequest& request) {
  RunPairDriver(kPair565To32, BoxModesAsBilinear(request));
}

}  // namespace viru
