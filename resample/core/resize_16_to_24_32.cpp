// The drivers from 16-bit to 24-bit and 32-bit pixels. Modes 1, 5 and 6 take the clamp
// path, which shows the nearest source pixel in every region but the middle band's
// centre; mode 2 blends every edge toward the background, all four corners included, on
// every row of its bands. Every path into a 32-bit pixel writes its fourth byte 0xFF.
#include "pair_driver.h"
#include "sixteen_bit_paths.h"

namespace viru {

constexpr PairDriver kPair555To24 = SixteenBitPairDriver<Rgb555, Rgb24>({
    // Up to the last column (unless it lies inside the source), never before the left
    // region ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
});

constexpr PairDriver kPair555To32 = SixteenBitPairDriver<Rgb555, Rgb32>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

constexpr PairDriver kPair565To24 = SixteenBitPairDriver<Rgb565, Rgb24>({
    // Up to the last column (unless it lies inside the source), never before the left
    // region ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
});

constexpr PairDriver kPair565To32 = SixteenBitPairDriver<Rgb565, Rgb32>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

}  // namespace viru
