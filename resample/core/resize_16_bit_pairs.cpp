// The records of the pairs with a 16-bit side but RGB565 to RGB565, which has one of its own
// (resize_565_to_565.cpp). Everything in them follows from their formats: SixteenBitPairDriver
// (sixteen_bit_paths.h) states the paths they take.
#include "pair_driver.h"
#include "sixteen_bit_paths.h"

namespace viru {

constexpr PairDriver kPair24To555 = SixteenBitPairDriver<Rgb24, Rgb555>();
constexpr PairDriver kPair24To565 = SixteenBitPairDriver<Rgb24, Rgb565>();
constexpr PairDriver kPair32To555 = SixteenBitPairDriver<Rgb32, Rgb555>();
constexpr PairDriver kPair32To565 = SixteenBitPairDriver<Rgb32, Rgb565>();
constexpr PairDriver kPair555To555 = SixteenBitPairDriver<Rgb555, Rgb555>();
constexpr PairDriver kPair555To565 = SixteenBitPairDriver<Rgb555, Rgb565>();
constexpr PairDriver kPair565To555 = SixteenBitPairDriver<Rgb565, Rgb555>();
constexpr PairDriver kPair555To24 = SixteenBitPairDriver<Rgb555, Rgb24>();
constexpr PairDriver kPair555To32 = SixteenBitPairDriver<Rgb555, Rgb32>();
constexpr PairDriver kPair565To24 = SixteenBitPairDriver<Rgb565, Rgb24>();
constexpr PairDriver kPair565To32 = SixteenBitPairDriver<Rgb565, Rgb32>();

}  // namespace viru
