// The drivers from 16-bit to 24-bit and 32-bit pixels. Modes 1, 5 and 6 take the clamp
// path, which shows the nearest source pixel in every region but the middle band's
// centre; mode 2 blends every edge toward the background, all four corners included, on
// every row of its bands. Every path into a 32-bit pixel writes its fourth byte 0xFF.
#include "pair_driver.h"
#include "sixteen_bit_paths.h"

namespace viru {
namespace {

// What a record from 16-bit pixels states of its own; the rest follows from its formats.
struct OwnRules {
  RightStartRule rightStart;
};

template <class Src, class Dst>
constexpr PairDriver FromSixteenBits(OwnRules own) {
  return {
      .src = Src::kColour,
      .dst = Dst::kColour,
      .rightStart = own.rightStart,
      .paths = kClampPaths,
      .equalWidthRow = EqualWidthRowOf<Src, Dst>(),
      .gather = SixteenBitKernels<Src, Dst>::kNearest,
      .clamp = SixteenBitClampPath<Src, Dst>(),
      .background = SixteenBitBackgroundPath<Src, Dst>(),
  };
}

}  // namespace

constexpr PairDriver kPair555To24 = FromSixteenBits<Rgb555, Rgb24>({
    // The last column in the right region, which never starts before the left one
    // ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
});

constexpr PairDriver kPair555To32 = FromSixteenBits<Rgb555, Rgb32>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

constexpr PairDriver kPair565To24 = FromSixteenBits<Rgb565, Rgb24>({
    // The last column in the right region, which never starts before the left one
    // ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
});

constexpr PairDriver kPair565To32 = FromSixteenBits<Rgb565, Rgb32>({
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
});

}  // namespace viru
