#include "row_kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/guarded_buffer.h"

namespace viru {
namespace {

using K24 = row::Kernels<Rgb24, Rgb24>;

TEST(Blend, WorkedValues) {
  struct Case {
    int a, b, w, expected;
  };
  for (const Case& c : {Case{0, 255, 255, 254}, Case{255, 0, 255, 0}, Case{77, 200, 0, 77},
                        Case{20, 11, 128, 15}, Case{11, 20, 128, 15}, Case{9, 9, 255, 9}})
    EXPECT_EQ(blend(c.a, c.b, c.w), c.expected) << c.a << " " << c.b << " " << c.w;
}

TEST(Blend, StaysBetweenItsOperands) {
  for (int a = 0; a < 256; a += 5)
    for (int b = 0; b < 256; b += 3)
      for (int w = 0; w < 256; ++w) {
        const int v = blend(a, b, w);
        ASSERT_GE(v, std::min(a, b));
        ASSERT_LE(v, std::max(a, b));
      }
}

// One destination pixel from a 2x2 source block: P R on the first row, D DR below.
struct OnePixel {
  std::array<unsigned char, 12> src;  // two rows of two 3-byte pixels, stride 6
  std::array<unsigned char, 4> background;
  std::uint32_t colEntry, rowEntry;

  std::array<unsigned char, 3> Run(RowKernelFn kernel) const {
    std::array<unsigned char, 3> out{};
    const SrcOffset offset = 0;
    kernel(out.data(), src.data(), background.data(), &offset, &colEntry, 6, rowEntry, 1);
    return out;
  }
};

OnePixel Flat(unsigned char p, unsigned char d, unsigned char g, std::uint32_t wc,
              std::uint32_t wr) {
  OnePixel x{};
  for (int c = 0; c < 3; ++c) {
    x.src[c] = x.src[3 + c] = p;
    x.src[6 + c] = x.src[9 + c] = d;
    x.background[c] = g;
  }
  x.background[3] = 0x77;
  x.colEntry = wc * 0x01010101u;
  x.rowEntry = wr * 0x01010101u;
  return x;
}

TEST(RowKernels24, CornerUsesTheProductWeight) {
  EXPECT_EQ(Flat(255, 0, 0, 255, 255).Run(K24::kCorner)[0], 253);
}

TEST(RowKernels24, MiddleLeftAndRightTruncateInTheirOwnOrder) {
  EXPECT_EQ(Flat(0, 17, 0, 64, 255).Run(K24::kBackgroundThenAcross)[0], 3);
  EXPECT_EQ(Flat(0, 17, 0, 64, 255).Run(K24::kAcrossThenBackground)[0], 4);
}

TEST(RowKernels24, ZeroWeightGivesExactlyTheBackground) {
  const std::array<unsigned char, 3> bg{40, 41, 42};
  OnePixel x = Flat(200, 100, 0, 0, 0);
  x.background = {40, 41, 42, 255};
  EXPECT_EQ(x.Run(K24::kCorner), bg);  // wcr = 0
  x.colEntry = 0xFFFFFFFF;
  EXPECT_EQ(x.Run(K24::kAlongThenBackground), bg);  // wr = 0
  x.colEntry = 0;
  x.rowEntry = 0xFFFFFFFF;
  EXPECT_EQ(x.Run(K24::kBackgroundThenAcross), bg);  // wc = 0
  EXPECT_EQ(x.Run(K24::kAcrossThenBackground), bg);
}

TEST(RowKernels24, EachChannelTakesItsOwnWeightByte) {
  OnePixel x{};
  x.src = {0, 0, 0, 200, 200, 200};
  x.colEntry = 0x00FF8000;  // B: 0, G: 128, R: 255
  EXPECT_EQ(x.Run(K24::kHorizontal), (std::array<unsigned char, 3>{0, 100, 199}));
}

TEST(RowKernels24, InteriorKernelsIgnoreTheBackground) {
  for (RowKernelFn kernel : {K24::kBilinear, K24::kHorizontal, K24::kVertical, K24::kNearest}) {
    OnePixel x = Flat(10, 90, 0, 100, 100);
    const auto black = x.Run(kernel);
    x.background = {255, 255, 255, 255};
    EXPECT_EQ(x.Run(kernel), black);
  }
}

// A run reads exactly the bytes of its pixels and writes exactly 3 bytes per pixel, and
// an empty run writes nothing: source and destination start at an inaccessible page in
// one pass and end at one in the other, and the bytes around the destination keep their
// canaries.
TEST(RowKernels24, RunsTouchNothingOutsideTheirPixels) {
  using test::GuardSide;
  constexpr std::uint32_t kCount = 5;
  constexpr unsigned char kUntouched = 0x5A;
  for (const GuardSide flush : {GuardSide::kFront, GuardSide::kBack}) {
    SCOPED_TRACE(flush == GuardSide::kFront ? "flush with the start" : "flush with the end");
    test::GuardedBuffer src(2 * 3 * (kCount + 1), flush);  // two rows of kCount + 1 pixels
    test::GuardedBuffer dst(3 * kCount, flush);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7);
    const unsigned char background[4] = {1, 2, 3, 4};
    SrcOffset offsets[kCount];
    std::uint32_t entries[kCount];
    for (std::uint32_t i = 0; i < kCount; ++i) {
      offsets[i] = 3 * i;
      entries[i] = 0x01010101u * (40 * i);
    }
    const std::size_t stride = 3 * (kCount + 1);
    const std::vector<unsigned char> untouched(dst.size(), kUntouched);
    for (RowKernelFn kernel : {K24::kCorner, K24::kAlongThenBackground, K24::kBackgroundThenAcross,
                               K24::kAcrossThenBackground, K24::kBilinear, K24::kHorizontal,
                               K24::kVertical, K24::kNearest}) {
      kernel(dst.data(), src.data(), background, offsets, entries, stride, 0x80808080u, kCount);
      EXPECT_TRUE(dst.CanariesIntact());
      dst.fill(kUntouched);
      kernel(dst.data(), src.data(), background, offsets, entries, stride, 0x80808080u, 0);
      EXPECT_EQ(std::vector<unsigned char>(dst.data(), dst.data() + dst.size()), untouched);
    }
    // The last source pixel of the second row, read alone, ends the source.
    const SrcOffset last = stride + 3 * kCount;
    K24::kNearest(dst.data() + 3 * (kCount - 1), src.data(), background, &last, nullptr, 0, 0, 1);
    EXPECT_EQ(dst[3 * kCount - 1], src[src.size() - 1]);
    EXPECT_TRUE(dst.CanariesIntact());
  }
}

}  // namespace
}  // namespace viru
