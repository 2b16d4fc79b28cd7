// Row kernels of the pairs with a 16-bit side: the worked values of their rules, one
// pixel at a time, and runs that start at odd addresses and end at an inaccessible page.
#include "row_kernels_16.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/guarded_buffer.h"

namespace viru {
namespace {

using Bytes = std::vector<unsigned char>;

// One destination pixel from a 2 x 2 source block: P R on the first row, D DR below.
Bytes RunOne(RowKernelFn kernel, const Bytes& p, const Bytes& r, const Bytes& d, const Bytes& dr,
             const Bytes& background, int wc, int wr, std::size_t dstBytes) {
  Bytes src = p;
  src.insert(src.end(), r.begin(), r.end());
  src.insert(src.end(), d.begin(), d.end());
  src.insert(src.end(), dr.begin(), dr.end());
  Bytes out(dstBytes, 0xA5);
  const SrcOffset offset = 0;
  const std::uint32_t colEntry = 0x01010101u * wc;
  kernel(out.data(), src.data(), background.data(), &offset, &colEntry, 2 * p.size(),
         0x01010101u * wr, 1);
  return out;
}
Bytes RunOne(RowKernelFn kernel, const Bytes& p, const Bytes& background, int wc, int wr,
             std::size_t dstBytes) {
  return RunOne(kernel, p, p, p, p, background, wc, wr, dstBytes);
}
int Word(const Bytes& b) { return b[0] | (b[1] << 8); }

TEST(RowKernels16, CornersBlendAlongTheRowThenWithTheBackground) {
  const Bytes g{10, 20, 30, 0};
  // 47, 35, 33: packed 0x2105 in RGB565; in RGB555 0x1085 with an even fourth lane from
  // a 32-bit source, and bit 15 set from a 24-bit one.
  EXPECT_EQ(
      Word(RunOne(SixteenBitKernels<Rgb32, Rgb565>::kCorner, {200, 100, 50, 0}, g, 200, 64, 2)),
      0x2105);
  EXPECT_EQ(
      Word(RunOne(SixteenBitKernels<Rgb32, Rgb555>::kCorner, {200, 100, 50, 0}, g, 200, 64, 2)),
      0x1085);
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb24, Rgb555>::kCorner, {200, 100, 50}, g, 200, 64, 2)),
            0x9085);
  // G = 0, P = 248, wc = 255, wr = 125: blend(0, blend(0, 248, 255), 125) = 120.
  EXPECT_EQ(
      RunOne(SixteenBitKernels<Rgb555, Rgb32>::kCorner, {0xFF, 0x7F}, {0, 0, 0, 0}, 255, 125, 4),
      (Bytes{120, 120, 120, 0xFF}));
  EXPECT_EQ(
      RunOne(SixteenBitKernels<Rgb555, Rgb24>::kCorner, {0x10, 0x42}, {0, 0, 0, 0}, 255, 255, 3),
      (Bytes{126, 126, 126}));  // P = 128
}

TEST(RowKernels16, InterpolationNarrowsByTruncation) {
  // Blue 31 toward 0 by 128 gives the lane 124, blue 15; bit 15 set (no fourth channel).
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb555, Rgb555>::kBilinear, {0x1F, 0x00}, {0x00, 0x00},
                        {0x1F, 0x00}, {0x00, 0x00}, {0, 0, 0, 0}, 128, 0, 2)),
            0x800F);
  // 565: 0 toward 8 (5-bit 1) by 255 gives 7, which narrows back to 0.
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb565, Rgb565>::kBilinear, {0x00, 0x00}, {0x01, 0x00},
                        {0x00, 0x00}, {0x01, 0x00}, {0, 0, 0, 0}, 255, 0, 2)),
            0);
  // Weights 0 return P unchanged.
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb565, Rgb565>::kBilinear, {0x34, 0x12}, {0xFF, 0xFF},
                        {0, 0}, {0, 0}, {0, 0, 0, 0}, 0, 0, 2)),
            0x1234);
}

TEST(RowKernels16, ZeroWeightGivesThePackedBackground) {
  const Bytes g{0x40, 0x80, 0xC0, 0x01};
  const int packed565 = (0xC0 >> 3 << 11) | (0x80 >> 2 << 5) | (0x40 >> 3);
  const int packed555 = 0x8000 | (0xC0 >> 3 << 10) | (0x80 >> 3 << 5) | (0x40 >> 3);
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb565, Rgb565>::kCorner, {0xFF, 0xFF}, g, 0, 255, 2)),
            packed565);
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb24, Rgb565>::kEdgeCentre, {9, 9, 9}, g, 255, 0, 2)),
            packed565);
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb32, Rgb555>::kEdgeSide, {9, 9, 9, 0}, g, 0, 255, 2)),
            packed555);
  EXPECT_EQ(Word(RunOne(SixteenBitKernels<Rgb555, Rgb565>::kEdgeSide, {0xFF, 0x7F}, g, 0, 255, 2)),
            packed565);
}

// Every kernel of a pair on runs of 0 to 5 pixels at odd addresses: the source's last
// word and the destination's last pixel sit right before an inaccessible page.
TEST(RowKernels16, RunsTouchExactlyTheirPixels) {
  struct Case {
    RowKernelFn kernel;
    std::size_t srcBytes, dstBytes;
  };
  const Case cases[] = {
      {SixteenBitKernels<Rgb555, Rgb24>::kBilinear, 2, 3},
      {SixteenBitKernels<Rgb565, Rgb32>::kEdgeSide, 2, 4},
      {SixteenBitKernels<Rgb565, Rgb565>::kEdgeCentre, 2, 2},
      {RowCopyWords, 2, 2},
      {SixteenBitKernels<Rgb24, Rgb555>::kBilinear, 3, 2},
      {SixteenBitKernels<Rgb32, Rgb565>::kEdgeCentre, 4, 2},
      {SixteenBitKernels<Rgb555, Rgb555>::kBilinear, 2, 2},
      {SixteenBitKernels<Rgb565, Rgb555>::kEdgeSide, 2, 2},
  };
  const unsigned char background[4] = {1, 2, 3, 4};
  for (const Case& c : cases)
    for (std::uint32_t count = 0; count <= 5; ++count) {
      // Two rows of count + 1 pixels, one byte of padding: an odd stride.
      const std::size_t stride = c.srcBytes * (count + 1) + 1;
      test::GuardedBuffer src(1 + stride + c.srcBytes * (count + 1), test::GuardSide::kBack);
      for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 29);
      test::GuardedBuffer dst(1 + c.dstBytes * count, test::GuardSide::kBack);
      dst[0] = 0xA5;
      std::vector<SrcOffset> offsets(count + 1);
      std::vector<std::uint32_t> entries(count + 1);
      for (std::uint32_t i = 0; i < count; ++i) {
        offsets[i] = c.srcBytes * i;
        entries[i] = 0x01010101u * (50 * i);
      }
      c.kernel(dst.data() + 1, src.data() + 1, background, offsets.data(), entries.data(), stride,
               0x80808080u, count);
      EXPECT_EQ(dst[0], 0xA5);
    }
}

}  // namespace
}  // namespace viru
