// Row kernels and row converters of the pairs between 24-bit and 32-bit pixels: what
// each writes into the fourth byte, which source bytes it reads, and the worked values.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pair_driver.h"
#include "row_converters.h"
#include "row_kernel.h"
#include "row_kernels_32.h"
#include "support/guarded_buffer.h"

namespace viru {
namespace {

using K24 = row::Kernels<Rgb24, Rgb24>;
using K24To32 = row::Kernels<Rgb24, Rgb32>;
using K32To24 = row::Kernels<Rgb32, Rgb24>;
using K32 = row::Kernels<Rgb32, Rgb32>;

// One destination pixel from a 2x2 source block of `bytes`-byte pixels: P R on the first
// row, D DR below, every byte of a pixel set to its value, the fourth byte to `fourth`.
struct Block {
  std::vector<unsigned char> src;
  std::size_t stride;
};
Block Flat(std::size_t bytes, int p, int d, int fourth) {
  Block b{std::vector<unsigned char>(4 * bytes), 2 * bytes};
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t c = 0; c < bytes; ++c)
      b.src[i * bytes + c] = static_cast<unsigned char>(c == 3 ? fourth : i < 2 ? p : d);
  return b;
}

std::vector<unsigned char> RunOne(RowKernelFn kernel, const Block& b, std::size_t dstBytes,
                                  const std::array<unsigned char, 4>& background, int wc, int wr) {
  std::vector<unsigned char> out(dstBytes, 0xA5);
  const SrcOffset offset = 0;
  const std::uint32_t colEntry = 0x01010101u * wc;
  kernel(out.data(), b.src.data(), background.data(), &offset, &colEntry, b.stride,
         0x01010101u * wr, 1);
  return out;
}

TEST(RowKernelsPairs, CornerOfG0P128WithFullWeightsIs126) {
  EXPECT_EQ(RunOne(K24To32::kCornerInTwoSteps, Flat(3, 128, 0, 0), 4, {}, 255, 255),
            (std::vector<unsigned char>{126, 126, 126, 0xFF}));
  EXPECT_EQ(RunOne(K32To24::kCornerInTwoSteps, Flat(4, 128, 0, 7), 3, {}, 255, 255),
            (std::vector<unsigned char>{126, 126, 126}));
}

// Between 24-bit and 32-bit pixels the middle band's right region blends like its left
// region, toward the background first and then across the rows; 24 to 24 and 32 to 32
// blend across the rows first there. Black beside rows of 0 and 17, a column weight of
// 64 and a row weight of 255 tell the two orders apart: 3 and 4.
TEST(RowKernelsPairs, MiddleRightRegionBlendsLikeTheLeftOnlyBetween24And32) {
  const struct {
    const PairDriver& pair;
    int expected;
  } cases[] = {{kPair24To32, 3}, {kPair32To24, 3}, {kPair24To24, 4}, {kPair32To32, 4}};
  for (const auto& c : cases) {
    const BandKernels& middle = c.pair.background.middle;
    const Block block = Flat(c.pair.srcBytes(), 0, 17, 0);
    EXPECT_EQ(RunOne(middle.right, block, c.pair.dstBytes(), {}, 64, 255)[0], c.expected)
        << c.pair.pair();
    EXPECT_EQ(RunOne(middle.left, block, c.pair.dstBytes(), {}, 64, 255)[0], 3) << c.pair.pair();
  }
}

// 24 to 32 writes 0xFF whatever the background's fourth byte; 32 to 24 never reads the
// source's fourth byte into a channel.
TEST(RowKernelsPairs, FourthBytesNeverReachTheOtherFormat) {
  const std::array<unsigned char, 4> background{40, 41, 42, 0x33};
  for (RowKernelFn kernel :
       {K24To32::kCornerInTwoSteps, K24To32::kAlongThenBackground, K24To32::kBackgroundThenAcross,
        K24To32::kBilinear, K24To32::kHorizontal, K24To32::kVertical, K24To32::kNearest})
    for (int w : {0, 128, 255})
      EXPECT_EQ(RunOne(kernel, Flat(3, 90, 200, 0), 4, background, w, w)[3], 0xFF);
  for (RowKernelFn kernel :
       {K32To24::kCornerInTwoSteps, K32To24::kAlongThenBackground, K32To24::kBackgroundThenAcross,
        K32To24::kBilinear, K32To24::kHorizontal, K32To24::kVertical, K24::kNearest})
    for (int w : {0, 128, 255})
      EXPECT_EQ(RunOne(kernel, Flat(4, 90, 200, 0), 3, background, w, w),
                RunOne(kernel, Flat(4, 90, 200, 0xFF), 3, background, w, w));
}

// 32 to 32 blends the fourth byte like the others: a weight of 0 gives all four bytes
// of the background.
TEST(RowKernelsPairs, ThirtyTwoBitEdgesTakeTheBackgroundsFourthByte) {
  const std::array<unsigned char, 4> background{40, 41, 42, 0x80};
  const std::vector<unsigned char> bg(background.begin(), background.end());
  EXPECT_EQ(RunOne(K32::kCorner, Flat(4, 200, 0, 7), 4, background, 0, 255), bg);
  EXPECT_EQ(RunOne(K32::kAlongThenBackground, Flat(4, 200, 0, 7), 4, background, 255, 0), bg);
  EXPECT_EQ(RunOne(K32::kBackgroundThenAcross, Flat(4, 200, 0, 7), 4, background, 0, 255), bg);
  EXPECT_EQ(RunOne(K32::kAcrossThenBackground, Flat(4, 200, 0, 7), 4, background, 0, 255), bg);
  // The 24-bit corner arithmetic on four bytes: 255 toward 0 by 254 is 253.
  EXPECT_EQ(RunOne(K32::kCorner, Flat(4, 255, 0, 255), 4, {}, 255, 255),
            (std::vector<unsigned char>{253, 253, 253, 253}));
}

TEST(RowKernelsPairs, VertDirectTakesColumnJForPixelJ) {
  const std::vector<unsigned char> src{0,   10,  20,  30,  100, 110, 120, 130,
                                       200, 210, 220, 230, 0,   0,   0,   0};
  std::vector<unsigned char> dst(8, 0xA5);
  RowVertDirect32To32(dst.data(), src.data(), nullptr, 8, 0x80808080u, 2);
  EXPECT_EQ(dst, (std::vector<unsigned char>{100, 110, 120, 130, 50, 55, 60, 65}));
}

// Converters read and write exactly count pixels: both rows end at an inaccessible page.
TEST(RowConverters, ConvertExactlyTheirPixels) {
  for (std::uint32_t count : {0u, 1u, 5u}) {
    test::GuardedBuffer src24(3 * count + 1), src32(4 * count + 1);
    test::GuardedBuffer dst24(3 * count + 1), dst32(4 * count + 1);
    for (std::size_t i = 0; i < src24.size(); ++i) src24[i] = static_cast<unsigned char>(3 * i + 1);
    for (std::size_t i = 0; i < src32.size(); ++i) src32[i] = static_cast<unsigned char>(5 * i + 2);
    dst24.fill(0xA5);
    dst32.fill(0xA5);
    ConvertRow24To32(dst32.data() + 1, src24.data() + 1, count);
    ConvertRow32To24(dst24.data() + 1, src32.data() + 1, count);
    EXPECT_EQ(dst24[0], 0xA5);
    EXPECT_EQ(dst32[0], 0xA5);
    for (std::uint32_t i = 0; i < count; ++i)
      for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(dst32[1 + 4 * i + c], src24[1 + 3 * i + c]);
        EXPECT_EQ(dst24[1 + 3 * i + c], src32[1 + 4 * i + c]);
      }
    for (std::uint32_t i = 0; i < count; ++i) EXPECT_EQ(dst32[1 + 4 * i + 3], 0xFF);
  }
}

}  // namespace
}  // namespace viru
