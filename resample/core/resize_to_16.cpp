// The drivers into 16-bit pixels, from 24-bit, 32-bit and the other 16-bit format
// (RGB565 to RGB565 has a driver of its own). They know two paths: nearest neighbour in
// mode 0, and the background-blending kernels for every other mode, so modes 1 and 5
// blend their edges toward the background too, each on the tables of its own mode (the
// field pairs' bottom band with its weights complemented, see Path::kFieldsBackground).
// RGB555 to RGB555 keeps its source words unchanged in mode 0, bit 15 included.
#include "box_modes_as_bilinear.h"
#include "drivers.h"
#include "pair_driver.h"
#include "sixteen_bit_paths.h"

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
    .gather = SixteenBitKernels<Rgb24, Rgb555>::kNearest,
    .background = SixteenBitBackgroundPath<Rgb24, Rgb555>(),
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
    .gather = SixteenBitKernels<Rgb24, Rgb565>::kNearest,
    .background = SixteenBitBackgroundPath<Rgb24, Rgb565>(),
};

constexpr PairDriver kPair32To555{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb555,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow32To555,
    .gather = SixteenBitKernels<Rgb32, Rgb555>::kNearest,
    .background = SixteenBitBackgroundPath<Rgb32, Rgb555>(),
};

constexpr PairDriver kPair32To565{
    .src = ColourFormat::kRgb32,
    .dst = ColourFormat::kRgb565,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow32To565,
    .gather = SixteenBitKernels<Rgb32, Rgb565>::kNearest,
    .background = SixteenBitBackgroundPath<Rgb32, Rgb565>(),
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
    .background = SixteenBitBackgroundPath<Rgb555, Rgb555>(),
};

constexpr PairDriver kPair555To565{
    .src = ColourFormat::kRgb555,
    .dst = ColourFormat::kRgb565,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow555To565,
    .gather = SixteenBitKernels<Rgb555, Rgb565>::kNearest,
    .background = SixteenBitBackgroundPath<Rgb555, Rgb565>(),
};

constexpr PairDriver kPair565To555{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb555,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kBackground, Path::kBackground, Path::kBackground,
              Path::kBackground, Path::kFieldsBackground, Path::kBackground},
    .equalWidthRow = &ConvertRow565To555,
    .gather = SixteenBitKernels<Rgb565, Rgb555>::kNearest,
    .background = SixteenBitBackgroundPath<Rgb565, Rgb555>(),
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
