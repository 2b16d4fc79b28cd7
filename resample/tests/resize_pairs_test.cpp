// Every driver between the 24-bit and 32-bit formats against the per-pixel model, over
// random geometries, with source and destination touching an inaccessible page before
// or after them and the destination's row padding filled with canaries.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "axis_table.h"
#include "dispatch.h"
#include "support/guarded_buffer.h"
#include "support/model_check.h"
#include "support/pair_model.h"
#include "viru.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::GuardSide;
using test::PairGeometry;

using test::CheckAgainstModel;
using test::kCanary;

struct PairCase {
  int srcFormat, dstFormat;
  std::vector<int> modes;
};
void PrintTo(const PairCase& pair, std::ostream* os) {
  *os << pair.srcFormat << "->" << pair.dstFormat;
}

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

// A source of w x h pixels of `bytes` each, packed rows, each byte its own value.
std::vector<unsigned char> Pattern(std::uint32_t w, std::uint32_t h, std::size_t bytes,
                                   unsigned seed) {
  std::vector<unsigned char> v(w * h * bytes);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<unsigned char>(rng());
  return v;
}

struct Call {
  int srcFormat, dstFormat;
  std::uint32_t srcWidth, srcHeight, dstWidth, dstHeight;
  double srcX, stepX, srcY, stepY;
  int mode;
};

// Runs one call on packed rows and returns the destination.
std::vector<unsigned char> RunCall(const Call& c, const std::vector<unsigned char>& src,
                                   const unsigned char* background) {
  const std::size_t sb = test::ModelPixelBytes(c.srcFormat),
                    db = test::ModelPixelBytes(c.dstFormat);
  std::vector<unsigned char> dst(c.dstWidth * c.dstHeight * db, kCanary);
  ResizeDispatch({dst.data(), c.dstWidth, c.dstHeight, static_cast<std::ptrdiff_t>(db * c.dstWidth),
                  c.dstFormat, src.data(), c.srcWidth, c.srcHeight, sb * c.srcWidth, c.srcFormat,
                  c.srcX, c.stepX, c.srcY, c.stepY, c.mode, background});
  return dst;
}

std::array<unsigned char, 4> PixelAt(const std::vector<unsigned char>& image, std::uint32_t width,
                                     std::size_t bytes, std::uint32_t x, std::uint32_t y) {
  std::array<unsigned char, 4> p{};
  for (std::size_t c = 0; c < bytes; ++c) p[c] = image[(y * width + x) * bytes + c];
  return p;
}

using Pixel = std::array<unsigned char, 4>;

// Mode 5 on a source of two or three rows: the trailing weight of the only source pair
// would be negative for positions just before it and is clamped to 0, and no call reads
// outside the source.
TEST(PairGoldens, FieldsOnTwoOrThreeSourceRowsStayInsideTheSource) {
  AxisBounds bounds{};
  std::uint32_t entries[2] = {};
  SrcOffset offsets[2] = {};
  BuildAxisTable(2, 2, entries, offsets, 10, -0.2, 1.0, &bounds, ZM_MODE_FIELDS);
  EXPECT_EQ(entries[0], 0u);
  EXPECT_EQ(entries[1], 0u);

  std::mt19937 rng(5);
  const int formats[] = {ZM_FMT_RGB24, ZM_FMT_RGB32};
  for (int srcFormat : formats)
    for (int dstFormat : formats)
      for (std::uint32_t srcHeight : {2u, 3u})
        for (std::uint32_t dstHeight : {2u, 3u, 5u})
          for (double srcY : {-1.5, -0.7, -0.3, 0.0, 0.4, 1.2})
            for (double stepY : {0.5, 1.0, 1.5}) {
              PairGeometry g{srcFormat, dstFormat, 4,   srcHeight, 5,     dstHeight,      0,
                             0,         -0.6,      0.8, srcY,      stepY, ZM_MODE_FIELDS, true};
              g.srcStride = test::ModelPixelBytes(srcFormat) * 4;
              g.dstStride = static_cast<std::ptrdiff_t>(test::ModelPixelBytes(dstFormat) * 5);
              CheckAgainstModel(g, rng);
            }
}

// Corners between 24-bit and 32-bit pixels blend in two steps; 24 to 24 uses the
// product weight. A flat source of 128 on a black background, both weights 255.
TEST(PairGoldens, CornersBlendInTwoStepsBetween24And32) {
  const unsigned char black[4] = {0, 0, 0, 0};
  struct Case {
    int srcFormat, dstFormat;
    unsigned char expected;
  };
  for (const Case& k :
       {Case{ZM_FMT_RGB24, ZM_FMT_RGB24, 127}, Case{ZM_FMT_RGB24, ZM_FMT_RGB32, 126},
        Case{ZM_FMT_RGB32, ZM_FMT_RGB24, 126}}) {
    const std::size_t sb = test::ModelPixelBytes(k.srcFormat);
    const std::vector<unsigned char> src(2 * 2 * sb, 128);
    // Column and row 0 sit just before the source: leading, with weight 255.
    const Call call{k.srcFormat, k.dstFormat,        2, 2, 3, 3, -0.001, 1.0, -0.001,
                    1.0,         ZM_MODE_BILINEAR_BG};
    const auto dst = RunCall(call, src, black);
    EXPECT_EQ(dst[0], k.expected) << k.srcFormat << " to " << k.dstFormat;
  }
}

// Every column before the source: 24 to 32 draws the last column through both regions,
// the right one last, which in the top band is the nearest source pixel; 32 to 24 has an
// empty right region, so the last column fades like the rest of the left region.
TEST(PairGoldens, AllColumnsBeforeTheSource) {
  const unsigned char background[4] = {10, 20, 30, 40};
  const auto src24 = Pattern(2, 2, 3, 1);
  const auto src32 = Pattern(2, 2, 4, 1);
  const Call to32{ZM_FMT_RGB24, ZM_FMT_RGB32,       2, 2, 3, 6, -10.0, 1.0, -3.0,
                  1.0,          ZM_MODE_BILINEAR_BG};
  const auto dst32 = RunCall(to32, src24, background);
  EXPECT_EQ(PixelAt(dst32, 3, 4, 2, 0), (Pixel{src24[0], src24[1], src24[2], 0xFF}));
  EXPECT_EQ(PixelAt(dst32, 3, 4, 1, 0), (Pixel{10, 20, 30, 0xFF}));
  Call to24 = to32;
  to24.srcFormat = ZM_FMT_RGB32;
  to24.dstFormat = ZM_FMT_RGB24;
  const auto dst24 = RunCall(to24, src32, background);
  EXPECT_EQ(PixelAt(dst24, 3, 3, 2, 0), (Pixel{10, 20, 30, 0}));
}

// 32 to 32 has no clamp path. A flat source and a window two pixels beyond every side:
// the leading side is exactly the background, all four bytes; the trailing side, whose
// entries are 0xFFFFFFFF in mode 1, shows the source moved slightly toward it.
TEST(PairGoldens, ThirtyTwoBitBilinearBlendsEveryEdgeTowardTheBackground) {
  const unsigned char background[4] = {10, 20, 30, 0x80};
  std::vector<unsigned char> src(2 * 2 * 4);
  for (std::size_t i = 0; i < src.size(); i += 4) {
    src[i] = 200;
    src[i + 1] = 100;
    src[i + 2] = 50;
    src[i + 3] = 250;
  }
  for (int mode : {ZM_MODE_BILINEAR, ZM_MODE_BILINEAR_BG, ZM_MODE_FIELDS}) {
    const Call call{ZM_FMT_RGB32, ZM_FMT_RGB32, 2, 2, 6, 6, -2.0, 1.0, -2.0, 1.0, mode};
    const auto dst = RunCall(call, src, background);
    EXPECT_EQ(PixelAt(dst, 6, 4, 0, 0), (Pixel{10, 20, 30, 0x80})) << "mode " << mode;
  }
  const Call bilinear{ZM_FMT_RGB32, ZM_FMT_RGB32,    2, 2, 6, 6, -2.0, 1.0, -2.0,
                      1.0,          ZM_MODE_BILINEAR};
  const auto dst = RunCall(bilinear, src, background);
  EXPECT_EQ(PixelAt(dst, 6, 4, 5, 5), (Pixel{198, 99, 49, 249}));  // blend(G, P, 254)
  EXPECT_EQ(PixelAt(dst, 6, 4, 4, 1), (Pixel{199, 99, 49, 249}));  // blend(G, P, 255)
}

TEST(PairGoldens, NearestWithEqualWidthsCopiesOrConvertsWholeRows) {
  const unsigned char background[4] = {1, 2, 3, 4};
  const auto src24 = Pattern(4, 2, 3, 2);
  const auto src32 = Pattern(4, 2, 4, 2);
  const Call call{0, 0, 4, 2, 4, 2, 5.0, 0.5, 0.0, 1.0, ZM_MODE_NEAREST};
  Call c = call;
  c.srcFormat = c.dstFormat = ZM_FMT_RGB32;
  EXPECT_EQ(RunCall(c, src32, background), src32);
  c.dstFormat = ZM_FMT_RGB24;
  const auto to24 = RunCall(c, src32, background);
  c.srcFormat = ZM_FMT_RGB24;
  c.dstFormat = ZM_FMT_RGB32;
  const auto to32 = RunCall(c, src24, background);
  for (std::uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(PixelAt(to24, 4, 3, i % 4, i / 4),
              (Pixel{src32[4 * i], src32[4 * i + 1], src32[4 * i + 2], 0}));
    EXPECT_EQ(PixelAt(to32, 4, 4, i % 4, i / 4),
              (Pixel{src24[3 * i], src24[3 * i + 1], src24[3 * i + 2], 0xFF}));
  }
}

int Blend(int a, int b, int w) { return test::ModelBlend(a, b, w); }

// A middle-band row whose entry is 0xFFFFFFFF: its centre is the horizontal blend of the
// next source row itself, not blend(t, b, 255).
TEST(PairGoldens, ThirtyTwoBitRowOfWeight255IsTheNextRowBlendedAlongItself) {
  const unsigned char background[4] = {0, 0, 0, 0};
  const auto src = Pattern(4, 4, 4, 3);
  // e = 0.999 gives the row weight 255; columns e = 0.25, 1.25 give the weight 64.
  const Call call{ZM_FMT_RGB32, ZM_FMT_RGB32, 4, 4, 2, 2, 0.25, 1.0, 0.999, 1.0, ZM_MODE_BILINEAR};
  const auto dst = RunCall(call, src, background);
  for (std::uint32_t x = 0; x < 2; ++x) {
    Pixel expected{};
    for (int c = 0; c < 4; ++c)
      expected[c] =
          static_cast<unsigned char>(Blend(src[16 + 4 * x + c], src[16 + 4 * (x + 1) + c], 64));
    EXPECT_EQ(PixelAt(dst, 2, 4, x, 0), expected) << "column " << x;
  }
}

// srcX of 0.0 (or -0.0) with equal widths takes the columns one to one: a middle-band
// row of weight 0 is a copy of its source row, its edge pixels included, and other rows'
// centre pixel j comes from source column j, whatever stepX and the left region's width.
TEST(PairGoldens, ThirtyTwoBitIdentityVariant) {
  const unsigned char background[4] = {9, 9, 9, 9};
  const auto src = Pattern(4, 3, 4, 4);
  // Mode 2 with stepX 0.5 puts column 0 before the source (leftWidth 1).
  const Call copyRows{ZM_FMT_RGB32, ZM_FMT_RGB32,       4, 3, 4, 2, -0.0, 0.5, 0.0,
                      1.0,          ZM_MODE_BILINEAR_BG};
  const auto copied = RunCall(copyRows, src, background);
  EXPECT_EQ(std::vector<unsigned char>(copied.begin(), copied.begin() + 16),
            std::vector<unsigned char>(src.begin(), src.begin() + 16));

  Call vertical = copyRows;
  vertical.srcY = 0.25;  // row weight 64
  const auto dst = RunCall(vertical, src, background);
  for (std::uint32_t j = 0; j < 3; ++j) {
    Pixel expected{};
    for (int c = 0; c < 4; ++c)
      expected[c] = static_cast<unsigned char>(Blend(src[4 * j + c], src[16 + 4 * j + c], 64));
    EXPECT_EQ(PixelAt(dst, 4, 4, 1 + j, 0), expected) << "centre pixel " << j;
  }
}

}  // namespace
}  // namespace viru
