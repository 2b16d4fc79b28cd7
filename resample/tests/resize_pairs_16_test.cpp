// The twelve drivers with a 16-bit side against the per-pixel model: random geometries in
// every mode (unknown ones included), odd and padded strides (so words sit at odd
// addresses), both stride signs, sides of one pixel, null and non-null backgrounds,
// source and destination touching an inaccessible page before or after them, and canaries
// in the destination's row padding. Then the values their rules single out.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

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

// The model's random call, now and then with a side of one pixel.
PairGeometry RandomGeometry(std::mt19937& rng, int srcFormat, int dstFormat) {
  PairGeometry g =
      test::RandomPairGeometry(rng, srcFormat, dstFormat, {-1, 0, 1, 2, 3, 4, 5, 5, 6, 7});
  switch (rng() % 12) {
    case 0: g.dstWidth = 1; break;
    case 1: g.dstHeight = 1; break;
    case 2: g.srcWidth = 1; break;
    case 3: g.srcHeight = 1; break;
    default: return g;
  }
  const std::size_t pad = rng() % 3;
  g.srcStride = test::ModelPixelBytes(srcFormat) * g.srcWidth + pad;
  const auto dstRow =
      static_cast<std::ptrdiff_t>(test::ModelPixelBytes(dstFormat) * g.dstWidth + pad);
  g.dstStride = g.dstStride < 0 ? -dstRow : dstRow;
  return g;
}

struct Pair {
  int srcFormat, dstFormat;
};
void PrintTo(const Pair& pair, std::ostream* os) {
  *os << pair.srcFormat << "->" << pair.dstFormat;
}
constexpr int k555 = ZM_FMT_RGB555, k565 = ZM_FMT_RGB565, k24 = ZM_FMT_RGB24, k32 = ZM_FMT_RGB32;

class SixteenBitPairs : public testing::TestWithParam<Pair> {};

TEST_P(SixteenBitPairs, MatchTheModelOnRandomGeometries) {
  const Pair pair = GetParam();
  std::mt19937 rng(1614 + pair.srcFormat * 1000 + pair.dstFormat);
  for (int i = 0; i < 2500; ++i)
    CheckAgainstModel(RandomGeometry(rng, pair.srcFormat, pair.dstFormat), rng);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SixteenBitPairs,
                         testing::Values(Pair{k555, k24}, Pair{k555, k32}, Pair{k565, k24},
                                         Pair{k565, k32}, Pair{k565, k565}, Pair{k24, k555},
                                         Pair{k24, k565}, Pair{k32, k555}, Pair{k32, k565},
                                         Pair{k555, k555}, Pair{k555, k565}, Pair{k565, k555}),
                         [](const testing::TestParamInfo<Pair>& info) {
                           return "From" + std::to_string(info.param.srcFormat) + "To" +
                                  std::to_string(info.param.dstFormat);
                         });

// One call on packed rows; returns the destination, which starts as canaries.
struct Call {
  int srcFormat, dstFormat;
  std::uint32_t srcWidth, srcHeight, dstWidth, dstHeight;
  double srcX, stepX, srcY, stepY;
  int mode;
};
using Bytes = std::vector<unsigned char>;

Bytes Resample(const Call& c, const Bytes& src, const unsigned char* background) {
  const std::size_t sb = test::ModelPixelBytes(c.srcFormat),
                    db = test::ModelPixelBytes(c.dstFormat);
  Bytes dst(c.dstWidth * c.dstHeight * db, kCanary);
  ResizeDispatch({dst.data(), c.dstWidth, c.dstHeight, static_cast<std::ptrdiff_t>(db * c.dstWidth),
                  c.dstFormat, src.data(), c.srcWidth, c.srcHeight, sb * c.srcWidth, c.srcFormat,
                  c.srcX, c.stepX, c.srcY, c.stepY, c.mode, background});
  return dst;
}

// A source of w x h pixels all equal to `pixel`.
Bytes Flat(std::uint32_t w, std::uint32_t h, const Bytes& pixel) {
  Bytes v;
  for (std::uint32_t i = 0; i < w * h; ++i) v.insert(v.end(), pixel.begin(), pixel.end());
  return v;
}

int WordAt(const Bytes& image, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = 2 * (std::size_t{y} * width + x);
  return image[i] | (image[i + 1] << 8);
}
Bytes PixelAt(const Bytes& image, std::size_t bytes, std::uint32_t width, std::uint32_t x,
              std::uint32_t y) {
  const auto first =
      image.begin() + static_cast<std::ptrdiff_t>(bytes * (std::size_t{y} * width + x));
  return Bytes(first, first + static_cast<std::ptrdiff_t>(bytes));
}

// Widening is a shift alone: all fifteen colour bits give 248 whether bit 15 is set or
// not, bit 15 alone gives black, and 565 with every bit set gives 248, 252, 248.
TEST(SixteenBitGoldens, WideningIgnoresBit15OnEveryPath) {
  const unsigned char background[4] = {1, 2, 3, 4};
  for (int mode : {0, 1, 2}) {
    for (int word : {0x7FFF, 0xFFFF}) {
      const Call call{k555, k32, 2, 2, 3, 3, -0.3, 0.9, -0.3, 0.9, mode};
      const Bytes dst = Resample(
          call,
          Flat(2, 2, {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)}),
          background);
      EXPECT_EQ(PixelAt(dst, 4, 3, 1, 1), (Bytes{248, 248, 248, 0xFF})) << mode;
    }
    const Call black{k555, k24, 2, 2, 3, 3, 0.0, 0.5, 0.0, 0.5, mode};
    EXPECT_EQ(PixelAt(Resample(black, Flat(2, 2, {0x00, 0x80}), background), 3, 3, 1, 1),
              (Bytes{0, 0, 0}));
    const Call full{k565, k24, 2, 2, 3, 3, 0.0, 0.5, 0.0, 0.5, mode};
    EXPECT_EQ(PixelAt(Resample(full, Flat(2, 2, {0xFF, 0xFF}), background), 3, 3, 1, 1),
              (Bytes{248, 252, 248}));
  }
}

// Corners blend in two steps: G = 0, P = 128, both weights 255 gives 126 (the product
// weight of 24 to 24 would give 127). Column and row 0 sit just before the source.
TEST(SixteenBitGoldens, CornersBlendInTwoSteps) {
  const unsigned char black[4] = {0, 0, 0, 0};
  // 128 = 16 << 3 in a 5-bit channel: 0x4210 in RGB555.
  const Call call{k555, k24, 2, 2, 3, 3, -0.001, 1.0, -0.001, 1.0, ZM_MODE_BILINEAR_BG};
  EXPECT_EQ(PixelAt(Resample(call, Flat(2, 2, {0x10, 0x42}), black), 3, 3, 0, 0),
            (Bytes{126, 126, 126}));
}

// In mode 2, 565 to 565 shows the nearest source word in the top-right and bottom-right
// regions, while 565 to 32 fades them like the left corners.
TEST(SixteenBitGoldens, Rgb565ToRgb565KeepsTheRightCornersUnblended) {
  const unsigned char background[4] = {0, 0, 0, 0};
  const Bytes src{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};  // 2 x 2 words
  const Call call{k565, k565, 2, 2, 6, 6, -2.0, 1.0, -2.0, 1.0, ZM_MODE_BILINEAR_BG};
  const Bytes dst = Resample(call, src, background);
  EXPECT_EQ(WordAt(dst, 6, 5, 0), 0x4433);  // the source's top-right word, unchanged
  EXPECT_EQ(WordAt(dst, 6, 5, 5), 0x8877);  // and its bottom-right
  EXPECT_EQ(WordAt(dst, 6, 0, 0), 0);       // the left corners fade to the background
  const Call to32{k565, k32, 2, 2, 6, 6, -2.0, 1.0, -2.0, 1.0, ZM_MODE_BILINEAR_BG};
  EXPECT_EQ(PixelAt(Resample(to32, src, background), 4, 6, 5, 0), (Bytes{0, 0, 0, 0xFF}));
  // The background narrowed: 255s give every bit, 7, 3, 7 none.
  const unsigned char white[4] = {255, 255, 255, 0};
  const unsigned char low[4] = {7, 3, 7, 0};
  EXPECT_EQ(WordAt(Resample(call, src, white), 6, 0, 2), 0xFFFF);
  EXPECT_EQ(WordAt(Resample(call, src, low), 6, 0, 2), 0);
}

// Into 16-bit pixels every mode but 0 blends toward the background. In mode 1 the
// leading side is exactly the background; a white source on black shows 254 on the
// trailing side and 253 in the bottom-right corner, both packing to white.
TEST(SixteenBitGoldens, IntoSixteenBitModeOneBlendsTheEdges) {
  const unsigned char background[4] = {0x40, 0x80, 0xC0, 0};
  const Call call{k24, k565, 2, 2, 6, 6, -2.0, 1.0, -2.0, 1.0, ZM_MODE_BILINEAR};
  const Bytes dst = Resample(call, Flat(2, 2, {255, 255, 255}), background);
  EXPECT_EQ(WordAt(dst, 6, 0, 3), (0xC0 >> 3 << 11) | (0x80 >> 2 << 5) | (0x40 >> 3));
  EXPECT_EQ(WordAt(dst, 6, 3, 0), WordAt(dst, 6, 0, 3));
  EXPECT_EQ(WordAt(dst, 6, 5, 5), 0xFFFF);
  EXPECT_EQ(WordAt(dst, 6, 5, 3), 0xFFFF);
  // 565 to 565 keeps the clamp path in mode 1: the leading side repeats the source.
  const Call clamp{k565, k565, 2, 2, 6, 6, -2.0, 1.0, -2.0, 1.0, ZM_MODE_BILINEAR};
  EXPECT_EQ(WordAt(Resample(clamp, Flat(2, 2, {0x34, 0x12}), background), 6, 0, 0), 0x1234);
}

// Bit 15 of RGB555: the lowest bit of the blended fourth channel from a 32-bit source
// (its X byte against the background's fourth byte), set from every other source, and
// kept as it is by 555 to 555 in mode 0.
TEST(SixteenBitGoldens, Bit15OfRgb555) {
  unsigned char background[4] = {10, 20, 30, 0};
  const Bytes pixel32{200, 100, 50, 0x03};
  for (int fourth : {0, 1}) {
    background[3] = static_cast<unsigned char>(fourth);
    const Call call{k32, k555, 2, 2, 2, 2, -0.5, 1.0, -0.5, 1.0, ZM_MODE_BILINEAR_BG};
    const Bytes dst = Resample(call, Flat(2, 2, pixel32), background);
    const int word = WordAt(dst, 2, 0, 0);
    // Weight 128 in both directions: lanes blend(G, blend(G, P, 128), 128); the fourth
    // lane blends the background's fourth byte toward 3.
    const int b3 = test::ModelBlend(fourth, test::ModelBlend(fourth, 3, 128), 128);
    EXPECT_EQ(word >> 15, b3 & 1) << fourth;
  }
  // From a 32-bit source unblended: X = 0xFF gives 0xFFFF, X = 0 gives 0x7FFF.
  for (int mode : {0, 2})
    for (int x : {0xFF, 0x00}) {
      const Call call{k32, k555, 2, 2, 3, 2, 0.0, 0.5, 0.0, 1.0, mode};
      EXPECT_EQ(WordAt(Resample(call, Flat(2, 2, {255, 255, 255, static_cast<unsigned char>(x)}),
                                background),
                       3, 1, 0),
                x ? 0xFFFF : 0x7FFF)
          << mode;
    }
  // From a 24-bit or RGB565 source bit 15 is set on every path.
  for (int mode : {0, 1, 2, 5}) {
    const Call from24{k24, k555, 2, 2, 3, 2, -0.5, 0.7, 0.0, 1.0, mode};
    for (int word : {WordAt(Resample(from24, Flat(2, 2, {0, 0, 0}), background), 3, 0, 0),
                     WordAt(Resample(from24, Flat(2, 2, {9, 9, 9}), background), 3, 2, 1)})
      EXPECT_EQ(word >> 15, 1) << mode;
    const Call from565{k565, k555, 2, 2, 2, 2, 0.0, 1.0, 0.0, 1.0, mode};
    const int word = WordAt(Resample(from565, Flat(2, 2, {0xFF, 0xFF}), background), 2, 0, 0);
    EXPECT_EQ(word >> 15, 1) << mode;
    if (mode != ZM_MODE_FIELDS) {
      EXPECT_EQ(word, 0xFFFF) << mode;
    }
  }
  // 555 to 555 in mode 0 keeps every word, bit 15 included, at equal and other widths.
  const Bytes words{0x34, 0x92, 0x21, 0x04, 0xFF, 0x7F, 0x00, 0x80};
  EXPECT_EQ(Resample({k555, k555, 4, 1, 4, 1, 3.0, 0.1, 0.0, 1.0, 0}, words, background), words);
  EXPECT_EQ(Resample({k555, k555, 4, 1, 2, 1, 0.0, 2.0, 0.0, 1.0, 0}, words, background),
            (Bytes{0x21, 0x04, 0x00, 0x80}));
}

// Between the 16-bit formats green gains or loses its low bit; mode 0 converts the same
// at equal and at other widths.
TEST(SixteenBitGoldens, ConversionsBetweenTheSixteenBitFormats) {
  const unsigned char black[4] = {0, 0, 0, 0};
  const Bytes from555{0xFF, 0x7F, 0x21, 0x04};
  const Bytes from565{0xFF, 0xFF, 0x21, 0x08, 0x40, 0x00, 0x20, 0x00};
  for (std::uint32_t width : {2u, 3u}) {
    const Bytes to565 =
        Resample({k555, k565, 2, 1, width, 1, 0.0, 2.0 / width, 0.0, 1.0, 0}, from555, black);
    EXPECT_EQ(WordAt(to565, width, 0, 0), 0xFFDF);
    EXPECT_EQ(WordAt(to565, width, width - 1, 0), 0x0841);
  }
  const Bytes to555 = Resample({k565, k555, 4, 1, 4, 1, 0.0, 1.0, 0.0, 1.0, 0}, from565, black);
  EXPECT_EQ(to555, (Bytes{0xFF, 0xFF, 0x01, 0x84, 0x20, 0x80, 0x00, 0x80}));
}

// The box modes have no box filter here: they are drawn exactly as bilinear modes.
TEST(SixteenBitGoldens, BoxModesAreDrawnAsTheirBilinearCounterparts) {
  unsigned char background[4] = {200, 10, 90, 7};
  std::mt19937 rng(3);
  Bytes src(2 * 9 * 7);
  for (auto& b : src) b = static_cast<unsigned char>(rng());
  for (const Pair pair : {Pair{k555, k24}, Pair{k565, k565}, Pair{k555, k565}}) {
    const Call box{pair.srcFormat, pair.dstFormat, 9, 7, 4, 3, -1.5, 2.5, -0.5, 2.5, ZM_MODE_BOX};
    Call bilinear = box;
    bilinear.mode = ZM_MODE_BILINEAR;
    Call boxBg = box, bilinearBg = box;
    boxBg.mode = ZM_MODE_BOX_BG;
    bilinearBg.mode = ZM_MODE_BILINEAR_BG;
    EXPECT_EQ(Resample(box, src, background), Resample(bilinear, src, background));
    EXPECT_EQ(Resample(boxBg, src, background), Resample(bilinearBg, src, background));
  }
}

// A 2:1 reduction of a whole picture puts the last column inside the source with weight
// 128: it is drawn by the bilinear kernel like every inner column, from either source, and
// shows the source alone.
TEST(SixteenBitGoldens, LastColumnOfAHalvingReduction) {
  const unsigned char black[4] = {0, 0, 0, 0};
  for (const int mode : {ZM_MODE_BILINEAR, ZM_MODE_BILINEAR_BG}) {
    const Call from24{k24, k565, 4, 4, 2, 2, 0.0, 2.0, 0.0, 2.0, mode};
    const Call from32{k32, k565, 4, 4, 2, 2, 0.0, 2.0, 0.0, 2.0, mode};
    EXPECT_EQ(WordAt(Resample(from24, Flat(4, 4, {0xFF, 0xFF, 0xFF}), black), 2, 1, 0), 0xFFFF)
        << mode;
    EXPECT_EQ(WordAt(Resample(from32, Flat(4, 4, {0xFF, 0xFF, 0xFF, 0xFF}), black), 2, 1, 0),
              0xFFFF)
        << mode;
  }
}

// Field pairs into 16-bit pixels: the rows of the last source pair show the source, and
// the bottom band fades to the background below it, as the top band does above the first
// pair. (The field-pair tables give the first trailing pair the weight 0; taken as the
// source's share it would show the background right beside the source.)
TEST(SixteenBitGoldens, FieldsFadeTheBottomEdgeLikeTheTop) {
  const unsigned char black[4] = {0, 0, 0, 0};
  const Call call{k24, k565, 2, 2, 2, 8, 0.0, 1.0, 0.0, 1.0, ZM_MODE_FIELDS};
  const Bytes dst = Resample(call, Flat(2, 2, {255, 255, 255}), black);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 2; ++x)
      EXPECT_EQ(WordAt(dst, 2, x, y), y < 2 ? 0xFFFF : 0) << x << ", " << y;
  Call above = call;
  // Pairs at -3 and -2 lie a step or more before the source; -1 truncates to the pair
  // itself (with a weight below 0, clamped to 0 and complemented), and so does 0.
  above.srcY = -3.0;
  const Bytes top = Resample(above, Flat(2, 2, {255, 255, 255}), black);
  for (std::uint32_t y = 0; y < 8; ++y) EXPECT_EQ(WordAt(top, 2, 0, y), y < 4 ? 0 : 0xFFFF) << y;
}

}  // namespace
}  // namespace viru
