// The plain box averagers: floor means, edge blends, untouched bytes and huge boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "box_average.h"
#include "box_reference.h"
#include "guarded_buffer.h"

namespace viru {
namespace {

using test::GuardedBuffer;

constexpr unsigned char kBlack[4] = {0, 0, 0, 0};

// Fills bytes 0-2 of every pixel of a flat source with `value` and byte 3 with `fourth`.
std::vector<unsigned char> FlatPixels(int pixels, int pixelBytes, unsigned char value,
                                      unsigned char fourth = 0) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(pixels) * pixelBytes, value);
  if (pixelBytes == 4) {
    for (int i = 0; i < pixels; ++i) bytes[i * 4 + 3] = fourth;
  }
  return bytes;
}

TEST(BoxAverageRow, MeansTruncate) {
  const unsigned char src[] = {10, 254, 0, 11, 255, 0, 11, 0, 0, 11, 0, 0};
  const SrcOffset offsets[] = {0, 0};
  const std::uint32_t widths[] = {4, 2};
  unsigned char dst[6] = {};
  BoxAverageRow(dst, src, offsets, widths, 2, sizeof src, 1, 3, 3);
  EXPECT_EQ(dst[0], 10);   // 43 / 4
  EXPECT_EQ(dst[4], 254);  // (254 + 255) / 2
}

TEST(BoxAverageRow, ZeroWidthOrHeightLeavesPixelsAndListsStayPaired) {
  const unsigned char src[] = {30, 60, 90, 200, 100, 50};
  const SrcOffset offsets[] = {0, 3};
  const std::uint32_t widths[] = {0, 1};
  unsigned char dst[6];
  std::fill(std::begin(dst), std::end(dst), 0xAB);
  BoxAverageRow(dst, src, offsets, widths, 2, 6, 1, 3, 3);
  EXPECT_EQ((std::array<unsigned char, 6>{0xAB, 0xAB, 0xAB, 200, 100, 50}), std::to_array(dst));

  std::fill(std::begin(dst), std::end(dst), 0xAB);
  for (std::int32_t height : {0, -1}) {
    BoxAverageRow(dst, src, offsets, widths, 2, 6, height, 3, 3);
    EXPECT_EQ(dst[3], 0xAB);
  }
}

TEST(BoxAverageRow, CountZeroReadsNoList) {
  unsigned char dst = 7;
  BoxAverageRow(&dst, nullptr, nullptr, nullptr, 0, 0, 1, 3, 3);
  BoxAverageRowEdge(&dst, nullptr, nullptr, nullptr, 0, 0, 1, 0, 3, 3, kBlack);
  EXPECT_EQ(dst, 7);
}

// Four-byte pixels: byte 3 of the source enters no sum, byte 3 of the destination keeps
// its value, in both averagers.
TEST(BoxAverageRow, FourthByteNeitherReadNorWritten) {
  const std::vector<unsigned char> src = FlatPixels(4, 4, 100, 255);
  const SrcOffset offsets[] = {0};
  const std::uint32_t widths[] = {2};
  std::array<unsigned char, 4> dst{1, 2, 3, 0x5A};
  BoxAverageRow(dst.data(), src.data(), offsets, widths, 1, 8, 2, 4, 4);
  EXPECT_EQ(dst, (std::array<unsigned char, 4>{100, 100, 100, 0x5A}));
  dst = {1, 2, 3, 0x5A};
  BoxAverageRowEdge(dst.data(), src.data(), offsets, widths, 1, 8, 2, 0, 4, 4, kBlack);
  EXPECT_EQ(dst, (std::array<unsigned char, 4>{99, 99, 99, 0x5A}));
}

struct EdgeCase {
  unsigned char value;       // flat source value
  unsigned char background;  // flat background value
  std::uint32_t columnWeight, rowWeight;
  unsigned char expected;
};

TEST(BoxAverageRowEdge, BlendsByCoverage) {
  const EdgeCase cases[] = {
      {100, 0, 0, 0, 99},  // a fully covered cell keeps 1/255 of the background
      {255, 255, 0, 0, 255},  {255, 0, 0, 0, 254},
      {200, 50, 255, 0, 50},                         // an edge weight of 255 gives the background
      {200, 50, 0, 255, 50},  {200, 0, 128, 0, 98},  // a = (127 * 255) >> 8 = 126: 200 * 126 / 255
      {0, 255, 128, 64, 161},                        // a = (127 * 191) >> 8 = 94: 255 * 161 / 255
  };
  for (const EdgeCase& c : cases) {
    const std::vector<unsigned char> src = FlatPixels(6, 3, c.value);
    const unsigned char background[4] = {c.background, c.background, c.background, 9};
    const SrcOffset offsets[] = {0};
    const std::uint32_t entries[] = {3 | (c.columnWeight << 16)};
    unsigned char dst[3] = {};
    BoxAverageRowEdge(dst, src.data(), offsets, entries, 1, 9, 2 | (c.rowWeight << 16), 0, 3, 3,
                      background);
    EXPECT_EQ(dst[0], c.expected) << int(c.value) << " over " << int(c.background) << " weights "
                                  << c.columnWeight << "/" << c.rowWeight;
  }
}

TEST(BoxAverageRowEdge, EmptyBoxTakesTheBackgroundWithoutReadingItsOffset) {
  const unsigned char background[4] = {10, 20, 30, 40};
  const SrcOffset offsets[] = {~SrcOffset{0}, 0};
  const std::uint32_t entries[] = {0 | (255u << 16), 1};
  const unsigned char src[] = {1, 2, 3};
  unsigned char dst[8] = {};
  dst[7] = 0xEE;
  BoxAverageRowEdge(dst, src, offsets, entries, 2, 3, 1, 0, 4, 3, background);
  EXPECT_EQ((std::array<unsigned char, 8>{10, 20, 30, 0, 1, 2, 3, 0xEE}), std::to_array(dst));
  // A row of height 0 makes every box empty.
  BoxAverageRowEdge(dst, src, offsets, entries, 2, 3, 0, 0, 4, 3, background);
  EXPECT_EQ(dst[4], 10);
}

// A row edge weight of 255 turns the whole run into the background.
TEST(BoxAverageRowEdge, FullRowWeightGivesBackgroundEverywhere) {
  const std::vector<unsigned char> src = FlatPixels(8, 3, 200);
  const unsigned char background[4] = {7, 8, 9, 0};
  const SrcOffset offsets[] = {0, 3, 6, 9};
  const std::uint32_t entries[] = {1, 1, 2, 1};
  unsigned char dst[12] = {};
  BoxAverageRowEdge(dst, src.data(), offsets, entries, 4, 24, 1 | (255u << 16), 0, 3, 3,
                    background);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dst[i], background[i % 3]);
}

// Boxes whose sums or products overflow 32 bits; a source stride of 0 lets one source row
// stand for every row of a very tall box. The results are the exact ones.
TEST(BoxAverageRow, HugeBoxesUseWideArithmetic) {
  const std::vector<unsigned char> src = FlatPixels(2, 3, 255);
  const SrcOffset offsets[] = {0};
  const std::uint32_t widths[] = {2};
  unsigned char dst[3] = {};
  // 255 * N above 2^31: 2 x 5,000,000 pixels.
  BoxAverageRow(dst, src.data(), offsets, widths, 1, 0, 5'000'000, 3, 3);
  EXPECT_EQ(dst[0], 255);

  // 255 * 254 * N at 2^32 and above: 2 x 40,000 pixels.
  const unsigned char white[4] = {255, 255, 255, 0};
  BoxAverageRowEdge(dst, src.data(), offsets, widths, 1, 0, 40'000, 0, 3, 3, white);
  EXPECT_EQ(dst[0], 255);
  BoxAverageRowEdge(dst, src.data(), offsets, widths, 1, 0, 40'000, 0, 3, 3, kBlack);
  EXPECT_EQ(dst[0], 254);
  // The tallest box a row entry can describe.
  const std::vector<unsigned char> grey = FlatPixels(2, 3, 128);
  BoxAverageRowEdge(dst, grey.data(), offsets, widths, 1, 0, 0xFFFF, 0, 3, 3, kBlack);
  EXPECT_EQ(dst[0], 127);  // 128 * 254 / 255
}

// Random boxes against the reference, the source ending at a guard page.
TEST(BoxAverageRow, RandomBoxesMatchTheReference) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const int srcStep = 3 + trial % 2;
    const int dstStep = 3 + (trial / 2) % 2;
    const int columns = 1 + random() % 40;
    const int rows = 1 + random() % 40;
    const std::size_t stride = columns * srcStep + random() % 5;
    GuardedBuffer src((rows - 1) * stride + columns * srcStep);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(random());
    const int count = random() % 12;
    const int height = 1 + random() % rows;
    std::vector<SrcOffset> offsets(count);
    std::vector<std::uint32_t> widths(count);
    for (int i = 0; i < count; ++i) {
      widths[i] = random() % (columns + 1);
      offsets[i] = static_cast<SrcOffset>(random() % (columns - widths[i] + 1)) * srcStep;
    }
    const int top = rows - height;
    const unsigned char* srcRow = src.data() + top * stride;
    GuardedBuffer dst(static_cast<std::size_t>(count) * dstStep);
    dst.fill(0xC3);
    BoxAverageRow(dst.data(), srcRow, offsets.data(), widths.data(), count, stride, height, dstStep,
                  srcStep);
    const test::SourceView view{srcRow, stride, srcStep};
    for (int i = 0; i < count; ++i) {
      for (int channel = 0; channel < dstStep; ++channel) {
        const unsigned char expected =
            widths[i] == 0 || channel == 3
                ? 0xC3
                : test::MeanChannel(view, offsets[i], height, widths[i], channel);
        ASSERT_EQ(dst[i * dstStep + channel], expected) << "trial " << trial << " pixel " << i;
      }
    }
  }
}

}  // namespace
}  // namespace viru
