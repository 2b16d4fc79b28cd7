// The 24-bit box row dispatcher and kernels against the per-pixel reference, with the
// source ending at a guard page and the destination followed by a canary and a guard page.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "box_reference.h"
#include "box_row_24_to_24.h"
#include "guarded_buffer.h"

namespace viru {
namespace {

using test::GuardedBuffer;

constexpr int kPixel = 3;
constexpr std::size_t kCanary = 5;
constexpr unsigned char kCanaryByte = 0xA5;

// A destination run of `count` pixels followed by canary bytes and a guard page.
class Destination {
 public:
  explicit Destination(std::uint32_t count) : count_(count), buffer_(count * kPixel + kCanary) {
    buffer_.fill(kCanaryByte);
  }
  unsigned char* data() { return buffer_.data(); }
  unsigned char operator[](std::size_t i) { return buffer_[i]; }
  bool CanaryIntact() {
    for (std::size_t i = 0; i < kCanary; ++i) {
      if (buffer_[count_ * kPixel + i] != kCanaryByte) return false;
    }
    return true;
  }
  bool Untouched() {
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      if (buffer_[i] != kCanaryByte) return false;
    }
    return true;
  }

 private:
  std::uint32_t count_;
  GuardedBuffer buffer_;
};

// A 24-bit source of `rows` x `columns` pixels whose last pixel is the buffer's last byte.
struct Source {
  Source(int rows, int columns, std::size_t stride)
      : stride(stride), buffer((rows - 1) * stride + static_cast<std::size_t>(columns) * kPixel) {}
  std::size_t stride;
  GuardedBuffer buffer;
};

void ExpectRunMatchesReference(Destination& dst, const unsigned char* srcRow, std::size_t stride,
                               const std::vector<SrcOffset>& offsets,
                               const std::vector<std::uint32_t>& widths, int height) {
  const test::SourceView view{srcRow, stride, kPixel};
  for (std::size_t i = 0; i < widths.size(); ++i) {
    for (int channel = 0; channel < kPixel; ++channel) {
      // A box wider than the kernels' pieces takes the plain average.
      const unsigned char expected =
          widths[i] > 16 ? test::MeanChannel(view, offsets[i], height, widths[i], channel)
                         : test::KernelChannel(view, offsets[i], height,
                                               static_cast<int>(widths[i]), channel);
      ASSERT_EQ(dst[i * kPixel + channel], expected)
          << "box " << height << "x" << widths[i] << " pixel " << i << " channel " << channel;
    }
  }
  EXPECT_TRUE(dst.CanaryIntact());
}

TEST(BoxRow24To24, RandomRunsMatchTheReference) {
  std::mt19937 random(2024);
  for (std::uint32_t height = 1; height <= 16; ++height) {
    for (int trial = 0; trial < 24; ++trial) {
      SCOPED_TRACE("height " + std::to_string(height) + " trial " + std::to_string(trial));
      const int columns = 16 + random() % 48;
      const int rows = height + random() % 3;
      Source source(rows, columns, columns * kPixel + random() % 7);
      const int fill = trial % 3;  // random bytes, white, black and white
      for (std::size_t i = 0; i < source.buffer.size(); ++i) {
        const auto byte = static_cast<unsigned char>(random());
        source.buffer[i] = fill == 0 ? byte : fill == 1 ? 255 : (byte & 1) * 255;
      }
      const std::uint32_t count = random() % 24;
      std::vector<std::uint32_t> widths(count);
      std::vector<SrcOffset> offsets(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        widths[i] = random() % 17;
        offsets[i] = (random() % (columns - widths[i] + 1)) * kPixel;
      }
      // The last box reaches the last byte of the source.
      if (count > 0) offsets[count - 1] = (columns - widths[count - 1]) * kPixel;
      const unsigned char* srcRow = source.buffer.data() + (rows - height) * source.stride;
      Destination dst(count);
      BoxRow24To24(dst.data(), srcRow, offsets.data(), widths.data(), count, source.stride,
                   height);
      ExpectRunMatchesReference(dst, srcRow, source.stride, offsets, widths, height);
    }
  }
}

// Long runs cross many batches of column sums: neighbouring boxes as an axis table lays
// them out, boxes that jump back and forth, and boxes too wide for the kernels among them.
TEST(BoxRow24To24, LongRunsAcrossBatches) {
  std::mt19937 random(77);
  for (int layout = 0; layout < 3; ++layout) {
    for (const std::uint32_t height : {1u, 7u, 16u}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + " height " + std::to_string(height));
      constexpr int kColumns = 3000;
      Source source(height, kColumns, kColumns * kPixel + 2);
      for (std::size_t i = 0; i < source.buffer.size(); ++i) {
        source.buffer[i] = static_cast<unsigned char>(random());
      }
      std::vector<std::uint32_t> widths;
      std::vector<SrcOffset> offsets;
      for (int column = 0;;) {
        std::uint32_t width = random() % 17;
        if (layout == 2 && random() % 50 == 0) width = 17 + random() % 30;
        if (column + static_cast<int>(width) > kColumns) break;
        const int start = layout == 1 ? random() % (kColumns - width + 1) : column;
        widths.push_back(width);
        offsets.push_back(static_cast<SrcOffset>(start) * kPixel);
        column += width;
      }
      const auto count = static_cast<std::uint32_t>(widths.size());
      Destination dst(count);
      BoxRow24To24(dst.data(), source.buffer.data(), offsets.data(), widths.data(), count,
                   source.stride, height);
      ExpectRunMatchesReference(dst, source.buffer.data(), source.stride, offsets, widths,
                                height);
    }
  }
}

// Every box size once, each box ending at the last byte of the source.
TEST(BoxRow24To24, EveryBoxSizeAtTheEndOfTheSource) {
  std::mt19937 random(99);
  for (std::uint32_t height = 1; height <= 16; ++height) {
    for (std::uint32_t width = 1; width <= 16; ++width) {
      Source source(height, width, width * kPixel);
      for (std::size_t i = 0; i < source.buffer.size(); ++i) {
        source.buffer[i] = static_cast<unsigned char>(random());
      }
      const std::vector<SrcOffset> offsets{0};
      const std::vector<std::uint32_t> widths{width};
      Destination dst(1);
      BoxRow24To24(dst.data(), source.buffer.data(), offsets.data(), widths.data(), 1,
                   source.stride, height);
      ExpectRunMatchesReference(dst, source.buffer.data(), source.stride, offsets, widths,
                                height);
    }
  }
}

TEST(BoxRow24To24, HeightsOutsideOneToSixteenWriteNothing) {
  Source source(1, 1, 3);
  source.buffer.fill(9);
  const SrcOffset offsets[] = {0};
  const std::uint32_t widths[] = {1};
  for (std::uint32_t height : {0u, 17u, 0x10003u, 0xFFFFFFFFu}) {
    Destination dst(1);
    BoxRow24To24(dst.data(), source.buffer.data(), offsets, widths, 1, 3, height);
    EXPECT_TRUE(dst.Untouched()) << height;
  }
}

TEST(BoxRow24To24, CountZeroReadsNothing) {
  Destination dst(0);
  BoxRow24To24(dst.data(), nullptr, nullptr, nullptr, 0, 0, 4);
  EXPECT_TRUE(dst.Untouched());
}

TEST(BoxRow24To24, ZeroWidthIsBlackAndTheNextPixelTakesTheNextOffset) {
  const unsigned char src[] = {1, 2, 3, 40, 50, 60};
  const SrcOffset offsets[] = {0, 3};
  const std::uint32_t widths[] = {0, 1};
  Destination dst(2);
  BoxRow24To24(dst.data(), src, offsets, widths, 2, 6, 1);
  const std::array<unsigned char, 6> expected{0, 0, 0, 40, 50, 60};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], expected[i]);
  EXPECT_TRUE(dst.CanaryIntact());
}

struct FlatCase {
  std::uint32_t height, width;
  unsigned char value, expected;
};

TEST(BoxRow24To24, WorkedBoxes) {
  // 2 x 2 with blue bytes 10, 20, 30, 41.
  const unsigned char square[] = {10, 1, 2, 20, 3, 4, 30, 5, 6, 41, 7, 8};
  const SrcOffset origin[] = {0};
  const std::uint32_t two[] = {2};
  Destination dst(1);
  BoxRow24To24(dst.data(), square, origin, two, 1, 6, 2);
  EXPECT_EQ(dst[0], 25);

  const FlatCase flats[] = {{16, 16, 255, 255}, {16, 16, 0, 0},     {1, 3, 255, 254},
                            {3, 3, 255, 254},   {13, 13, 255, 253}, {15, 16, 255, 254},
                            {1, 1, 77, 77},     {4, 4, 200, 200},   {3, 5, 200, 199}};
  for (const FlatCase& flat : flats) {
    Source source(flat.height, flat.width, flat.width * kPixel);
    source.buffer.fill(flat.value);
    const std::uint32_t widths[] = {flat.width};
    Destination out(1);
    BoxRow24To24(out.data(), source.buffer.data(), origin, widths, 1, source.stride, flat.height);
    EXPECT_EQ(out[0], flat.expected) << flat.height << "x" << flat.width;
    EXPECT_EQ(out[2], flat.expected);
  }
}

// Bytes outside the box (the padding at the end of a row, the pixel after the box) do not
// change a result: a padded source gives what a packed copy of its pixels gives.
TEST(BoxRow24To24, PaddingDoesNotChangeResults) {
  std::mt19937 random(5);
  constexpr int kRows = 5, kColumns = 9;
  Source packed(kRows, kColumns, kColumns * kPixel);
  Source padded(kRows, kColumns, kColumns * kPixel + 5);
  for (std::size_t i = 0; i < padded.buffer.size(); ++i) {
    padded.buffer[i] = static_cast<unsigned char>(random());
  }
  for (int r = 0; r < kRows; ++r) {
    for (int b = 0; b < kColumns * kPixel; ++b) {
      packed.buffer[r * packed.stride + b] = padded.buffer[r * padded.stride + b];
    }
  }
  const SrcOffset offsets[] = {0, 9, 21};
  const std::uint32_t widths[] = {3, 4, 2};
  Destination fromPacked(3), fromPadded(3);
  BoxRow24To24(fromPacked.data(), packed.buffer.data(), offsets, widths, 3, packed.stride, kRows);
  BoxRow24To24(fromPadded.data(), padded.buffer.data(), offsets, widths, 3, padded.stride, kRows);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(fromPacked[i], fromPadded[i]);
}

// A width above 16 has no kernel piece: such a box takes the plain average and the run
// goes on with the next box.
TEST(BoxRow24To24, WidthAboveSixteenTakesThePlainAverage) {
  Source source(2, 20, 60);
  source.buffer.fill(100);
  const SrcOffset offsets[] = {0, 0};
  const std::uint32_t widths[] = {20, 3};
  Destination dst(2);
  BoxRow24To24(dst.data(), source.buffer.data(), offsets, widths, 2, source.stride, 2);
  EXPECT_EQ(dst[0], 100);  // exact mean
  EXPECT_EQ(dst[3], 99);   // the 2 x 3 kernel piece
  EXPECT_TRUE(dst.CanaryIntact());
}

}  // namespace
}  // namespace viru
