// The twelve drivers with a 16-bit side against the per-pixel model: random geometries in
// every mode (unknown ones included), odd and padded strides (so words sit at odd
// addresses), both stride signs, sides of one pixel, null and non-null backgrounds,
// source and destination touching an inaccessible page before or after them, and canaries
// in the destination's row padding. Then the values their rules single out.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "dispatch.h"
#include "support/page_guarded_buffer.h"
#include "support/pair_model.h"
#include "viru.h"

namespace viru {
namespace {

using test::GuardSide;
using test::PageGuardedBuffer;
using test::PairGeometry;

constexpr unsigned char kCanary = 0xA5;

void CheckAgainstModel(const PairGeometry& g, std::mt19937& rng) {
  PageGuardedBuffer src(test::SourceSize(g), rng() % 2 ? GuardSide::kFront : GuardSide::kBack);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(rng());
  const test::PairDstLayout layout = test::DestinationLayout(g);
  PageGuardedBuffer dst(layout.size, rng() % 2 ? GuardSide::kFront : GuardSide::kBack);
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = kCanary;
  // An odd fourth byte, so that bit 15 shows whether it reaches a word.
  unsigned char background[4] = {static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()), 0x6F};
  static const unsigned char kBlack[4] = {0, 0, 0, 0};

  const std::vector<unsigned char> before(dst.data(), dst.data() + dst.size());
  const test::ModelResult expected =
      test::ModelResize(g, src.data(), g.background ? background : kBlack, before);
  ResizeDispatch({dst.data() + layout.firstRow, g.dstWidth, g.dstHeight, g.dstStride,
                  g.dstFormat, src.data(), g.srcWidth, g.srcHeight, g.srcStride, g.srcFormat,
                  g.srcX, g.stepX, g.srcY, g.stepY, g.mode, g.background ? background : nullptr});
  for (std::size_t i = 0; i < dst.size(); ++i)
    ASSERT_EQ(dst[i], expected.bytes[i]) << "byte " << i << " of " << dst.size() << ", " << g;
}

// The model's random call, now and then with a side of one pixel.
PairGeometry RandomGeometry(std::mt19937& rng, int srcFormat, int dstFormat) {
  PairGeometry g = test::RandomPairGeometry(rng, srcFormat, dstFormat,
                                            {-1, 0, 1, 2, 3, 4, 5, 5, 6, 7});
  switch (rng() % 12) {
    case 0: g.dstWidth = 1; break;
    case 1: g.dstHeight = 1; break;
    case 2: g.srcWidth = 1; break;
    case 3: g.srcHeight = 1; break;
    default: return g;
  }
  const std::size_t pad = rng() % 3;
  g.srcStride = test::ModelPixelBytes(srcFormat) * g.srcWidth + pad;
  const auto dstRow = static_cast<std::ptrdiff_t>(test::ModelPixelBytes(dstFormat) * g.dstWidth + pad);
  g.dstStride = g.dstStride < 0 ? -dstRow : dstRow;
  return g;
}

struct Pair {
  int srcFormat, dstFormat;
};
constexpr int k555 = ZM_FMT_RGB555, k565 = ZM_FMT_RGB565, k24 = ZM_FMT_RGB24, k32 = ZM_FMT_RGB32;

class SixteenBitPairs : public testing::TestWithParam<Pair> {};

TEST_P(SixteenBitPairs, MatchTheModelOnRandomGeometries) {
  const Pair pair = GetParam();
  std::mt19937 rng(1614 + pair.srcFormat * 1000 + pair.dstFormat);
  for (int i = 0; i < 2500; ++i)
    CheckAgainstModel(RandomGeometry(rng, pair.srcFormat, pair.dstFormat), rng);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SixteenBitPairs,
    testing::Values(Pair{k555, k24}, Pair{k555, k32}, Pair{k565, k24}, Pair{k565, k32},
                    Pair{k565, k565}, Pair{k24, k555}, Pair{k24, k565}, Pair{k32, k555},
                    Pair{k32, k565}, Pair{k555, k555}, Pair{k555, k565}, Pair{k565, k555}),
    [](const testing::TestParamInfo<Pair>& info) {
      return "From" + std::to_string(info.param.srcFormat) + "To" +
             std::to_string(info.param.dstFormat);
    });

}  // namespace
}  // namespace viru
