// Every driver between the 24-bit and 32-bit formats against the per-pixel model, over
// random geometries, with source and destination touching an inaccessible page before
// or after them and the destination's row padding filled with canaries.
#include <gtest/gtest.h>

#include <random>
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
  const GuardSide srcSide = rng() % 2 ? GuardSide::kFront : GuardSide::kBack;
  const GuardSide dstSide = rng() % 2 ? GuardSide::kFront : GuardSide::kBack;
  PageGuardedBuffer src(test::SourceSize(g), srcSide);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(rng());
  const test::PairDstLayout layout = test::DestinationLayout(g);
  PageGuardedBuffer dst(layout.size, dstSide);
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = kCanary;
  // A fourth byte of its own, so that a path that lets it through shows it.
  unsigned char background[4] = {static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()), 0x6E};
  static const unsigned char kBlack[4] = {0, 0, 0, 0};

  const std::vector<unsigned char> before(dst.data(), dst.data() + dst.size());
  const test::ModelResult expected =
      test::ModelResize(g, src.data(), g.background ? background : kBlack, before);

  ResizeDispatch({dst.data() + layout.firstRow, g.dstWidth, g.dstHeight, g.dstStride,
                  g.dstFormat, src.data(), g.srcWidth, g.srcHeight, g.srcStride, g.srcFormat,
                  g.srcX, g.stepX, g.srcY, g.stepY, g.mode,
                  g.background ? background : nullptr});
  for (std::size_t i = 0; i < dst.size(); ++i) {
    if (!expected.checked[i]) continue;
    ASSERT_EQ(dst[i], expected.bytes[i]) << "byte " << i << " of " << dst.size() << ", " << g;
  }
}

struct PairCase {
  int srcFormat, dstFormat;
  std::vector<int> modes;
};

class ResizePairs : public testing::TestWithParam<PairCase> {};

TEST_P(ResizePairs, MatchTheModelOnRandomGeometries) {
  const PairCase& pair = GetParam();
  std::mt19937 rng(20261214 + pair.srcFormat * 10 + pair.dstFormat);
  for (int i = 0; i < 3000; ++i)
    CheckAgainstModel(test::RandomPairGeometry(rng, pair.srcFormat, pair.dstFormat, pair.modes),
                      rng);
}

// 24 to 24 leaves its box modes to the box tests; the other pairs run every mode, and
// modes without tables, which write nothing.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ResizePairs,
    testing::Values(PairCase{ZM_FMT_RGB24, ZM_FMT_RGB24, {0, 1, 2, 5, 6}},
                    PairCase{ZM_FMT_RGB24, ZM_FMT_RGB32, {-1, 0, 1, 2, 3, 4, 5, 6, 7}},
                    PairCase{ZM_FMT_RGB32, ZM_FMT_RGB24, {-1, 0, 1, 2, 3, 4, 5, 6, 7}},
                    PairCase{ZM_FMT_RGB32, ZM_FMT_RGB32, {-1, 0, 1, 2, 3, 4, 5, 6, 7}}),
    [](const testing::TestParamInfo<PairCase>& info) {
      return "From" + std::to_string(info.param.srcFormat) + "To" +
             std::to_string(info.param.dstFormat);
    });

}  // namespace
}  // namespace viru
