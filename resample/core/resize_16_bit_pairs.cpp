// The records of the pairs with a 16-bit side but RGB565 to RGB565, which has one of its
// own (resize_565_to_565.cpp); everything in them follows from their formats
// (SixteenBitPairDriver).
// - Into 16-bit pixels, from 24-bit, 32-bit and the other 16-bit format: nearest
//   neighbour in mode 0 and the background-blending kernels for every other mode, so
//   modes 1 and 5 blend their edges toward the background too, each on the tables of its
//   own mode (the field pairs' bottom band with its weights complemented, see
//   Path::kFieldsBackground). RGB555 to RGB555 keeps its source words unchanged in mode
//   0, bit 15 included.
// - From 16-bit to 24-bit and 32-bit pixels: modes 1, 5 and 6 take the clamp path, which
//   shows the nearest source pixel in every region but the middle band's centre; mode 2
//   blends every edge toward the background, all four corners included, on every row of
//   its bands. Every path into a 32-bit pixel writes its fourth byte 0xFF.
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
