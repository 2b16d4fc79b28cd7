// The drivers into 16-bit pixels, from 24-bit, 32-bit and the other 16-bit format
// (RGB565 to RGB565 has a driver of its own). They know two paths: nearest neighbour in
// mode 0, and the background-blending kernels for every other mode, so modes 1 and 5
// blend their edges toward the background too, each on the tables of its own mode (the
// field pairs' bottom band with its weights complemented, see Path::kFieldsBackground).
// RGB555 to RGB555 keeps its source words unchanged in mode 0, bit 15 included.
#include "pair_driver.h"
#include "sixteen_bit_paths.h"

namespace viru {

constexpr PairDriver kPair24To555 = SixteenBitPairDriver<Rgb24, Rgb555>({
    // Up to the last column (unless it lies inside the source), possibly before the
    // left region ends: the overlapping columns are drawn twice, alike.
    .rightStart = &RightStartLast,
});

constexpr PairDriver kPair24To565 = SixteenBitPairDriver<Rgb24, Rgb565>({
    // Up to the last column (unless it lies inside the source), possibly before the
    // left region ends: the overlapping columns are drawn twice, alike.
    .rightStart = &RightStartLast,
});

constexpr PairDriver kPair32To555 = SixteenBitPairDriver<Rgb32, Rgb555>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

constexpr PairDriver kPair32To565 = SixteenBitPairDriver<Rgb32, Rgb565>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

constexpr PairDriver kPair555To555 = SixteenBitPairDriver<Rgb555, Rgb555>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

constexpr PairDriver kPair555To565 = SixteenBitPairDriver<Rgb555, Rgb565>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

constexpr PairDriver kPair565To555 = SixteenBitPairDriver<Rgb565, Rgb555>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

}  // namespace viru
