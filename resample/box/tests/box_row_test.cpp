// The row dispatcher and kernels of every box unit against the per-pixel reference, with
// the source ending at a guard page and the destination followed by a canary and a guard
// page.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "box_reference.h"
#include "box_units.h"
#include "guarded_buffer.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::UnitUnderTest;

constexpr std::size_t kCanary = 5;
constexpr unsigned char kCanaryByte = 0xA5;

// A destination run of `count` pixels followed by canary bytes and a guard page.
class Destination {
 public:
  Destination(std::uint32_t count, int pixelBytes)
      : end_(std::size_t{count} * pixelBytes), buffer_(end_ + kCanary) {
    buffer_.fill(kCanaryByte);
  }
  unsigned char* data() { return buffer_.data(); }
  unsigned char operator[](std::size_t i) { return buffer_[i]; }
  bool CanaryIntact() {
    for (std::size_t i = end_; i < buffer_.size(); ++i) {
      if (buffer_[i] != kCanaryByte) return false;
    }
    return true;
  }

 private:
  std::size_t end_;
  GuardedBuffer buffer_;
};

// A source of `rows` x `columns` pixels whose last pixel ends at the buffer's last byte.
struct Source {
  Source(int rows, int columns, std::size_t stride, int pixelBytes)
      : stride(stride),
        buffer((rows - 1) * stride + static_cast<std::size_t>(columns) * pixelBytes) {}
  std::size_t stride;
  GuardedBuffer buffer;
};

class BoxRowTest : public testing::TestWithParam<UnitUnderTest> {
 protected:
  const UnitUnderTest& unit() const { return GetParam(); }
  int srcPixel() const { return unit().srcBytes; }
  int dstPixel() const { return unit().dstBytes; }

  void Run(Destination& dst, const unsigned char* srcRow, const std::vector<SrcOffset>& offsets,
           const std::vector<std::uint32_t>& widths, std::size_t stride, std::uint32_t height) {
    unit().row(dst.data(), srcRow, offsets.data(), widths.data(),
               static_cast<std::uint32_t>(widths.size()), stride, height);
  }

  // Every destination byte of the run against the reference; the canary after it intact.
  void ExpectRunMatchesReference(Destination& dst, const unsigned char* srcRow, std::size_t stride,
                                 const std::vector<SrcOffset>& offsets,
                                 const std::vector<std::uint32_t>& widths, int height) {
    const test::SourceView view{srcRow, stride, srcPixel()};
    for (std::size_t i = 0; i < widths.size(); ++i) {
      std::array<unsigned char, 4> expected{};
      if (widths[i] > 16) {
        // A box wider than the kernels' pieces takes the plain average, bytes 0-2 only.
        for (int c = 0; c < 3; ++c) {
          expected[c] = test::MeanChannel(view, offsets[i], height, widths[i], c);
        }
        expected[3] = kCanaryByte;
      } else {
        expected = test::KernelPixel(unit(), view, offsets[i], height, static_cast<int>(widths[i]));
      }
      for (int b = 0; b < dstPixel(); ++b) {
        ASSERT_EQ(dst[i * dstPixel() + b], expected[b])
            << "box " << height << "x" << widths[i] << " pixel " << i << " byte " << b;
      }
    }
    EXPECT_TRUE(dst.CanaryIntact());
  }
};

TEST_P(BoxRowTest, RandomRunsMatchTheReference) {
  std::mt19937 random(2024);
  for (std::uint32_t height = 1; height <= 16; ++height) {
    for (int trial = 0; trial < 24; ++trial) {
      SCOPED_TRACE("height " + std::to_string(height) + " trial " + std::to_string(trial));
      const int columns = 16 + random() % 48;
      const int rows = height + random() % 3;
      Source source(rows, columns, columns * srcPixel() + random() % 7, srcPixel());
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
        offsets[i] = (random() % (columns - widths[i] + 1)) * srcPixel();
      }
      // The last box reaches the last byte of the source.
      if (count > 0) offsets[count - 1] = (columns - widths[count - 1]) * srcPixel();
      const unsigned char* srcRow = source.buffer.data() + (rows - height) * source.stride;
      Destination dst(count, dstPixel());
      Run(dst, srcRow, offsets, widths, source.stride, height);
      ExpectRunMatchesReference(dst, srcRow, source.stride, offsets, widths, height);
    }
  }
}

// Long runs cross many batches of column sums: neighbouring boxes as an axis table lays
// them out, boxes that jump back and forth, and boxes too wide for the kernels among them.
TEST_P(BoxRowTest, LongRunsAcrossBatches) {
  std::mt19937 random(77);
  for (int layout = 0; layout < 3; ++layout) {
    for (const std::uint32_t height : {1u, 7u, 16u}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + " height " + std::to_string(height));
      constexpr int kColumns = 3000;
      Source source(height, kColumns, kColumns * srcPixel() + 2, srcPixel());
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
        offsets.push_back(static_cast<SrcOffset>(start) * srcPixel());
        column += width;
      }
      Destination dst(static_cast<std::uint32_t>(widths.size()), dstPixel());
      Run(dst, source.buffer.data(), offsets, widths, source.stride, height);
      ExpectRunMatchesReference(dst, source.buffer.data(), source.stride, offsets, widths, height);
    }
  }
}

// Every box size once, each box ending at the last byte of the source.
TEST_P(BoxRowTest, EveryBoxSizeAtTheEndOfTheSource) {
  std::mt19937 random(99);
  for (std::uint32_t height = 1; height <= 16; ++height) {
    for (std::uint32_t width = 1; width <= 16; ++width) {
      Source source(height, width, width * srcPixel(), srcPixel());
      for (std::size_t i = 0; i < source.buffer.size(); ++i) {
        source.buffer[i] = static_cast<unsigned char>(random());
      }
      const std::vector<SrcOffset> offsets{0};
      const std::vector<std::uint32_t> widths{width};
      Destination dst(1, dstPixel());
      Run(dst, source.buffer.data(), offsets, widths, source.stride, height);
      ExpectRunMatchesReference(dst, source.buffer.data(), source.stride, offsets, widths, height);
    }
  }
}

TEST_P(BoxRowTest, HeightsOutsideOneToSixteenWriteNothing) {
  Source source(1, 1, srcPixel(), srcPixel());
  source.buffer.fill(9);
  for (std::uint32_t height : {0u, 17u, 0x10003u, 0xFFFFFFFFu}) {
    Destination dst(1, dstPixel());
    Run(dst, source.buffer.data(), {0}, {1}, srcPixel(), height);
    for (int b = 0; b < dstPixel(); ++b) EXPECT_EQ(dst[b], kCanaryByte) << height;
    EXPECT_TRUE(dst.CanaryIntact());
  }
}

TEST_P(BoxRowTest, CountZeroReadsNothing) {
  Destination dst(0, dstPixel());
  unit().row(dst.data(), nullptr, nullptr, nullptr, 0, 0, 4);
  EXPECT_TRUE(dst.CanaryIntact());
}

// A zero-width box is a zero pixel (byte 3 included) and takes its offset with it, so a
// run whose first widths are 0 still gives the next pixel its own box.
TEST_P(BoxRowTest, ZeroWidthsAreZeroPixelsAndTheListsStayPaired) {
  std::vector<unsigned char> bytes(2 * srcPixel());
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(10 * i + 1);
  Source source(1, 2, bytes.size(), srcPixel());
  for (std::size_t i = 0; i < bytes.size(); ++i) source.buffer[i] = bytes[i];
  const std::vector<SrcOffset> offsets{0, 0, static_cast<SrcOffset>(srcPixel())};
  const std::vector<std::uint32_t> widths{0, 0, 1};
  Destination dst(3, dstPixel());
  Run(dst, source.buffer.data(), offsets, widths, bytes.size(), 1);
  for (int b = 0; b < 2 * dstPixel(); ++b) EXPECT_EQ(dst[b], 0) << b;
  const test::SourceView view{source.buffer.data(), bytes.size(), srcPixel()};
  const auto last = test::KernelPixel(unit(), view, srcPixel(), 1, 1);
  for (int b = 0; b < dstPixel(); ++b) EXPECT_EQ(dst[2 * dstPixel() + b], last[b]);
  // A 1 x 1 box copies the source pixel's colour bytes.
  for (int b = 0; b < 3; ++b) EXPECT_EQ(last[b], bytes[srcPixel() + b]);
  EXPECT_TRUE(dst.CanaryIntact());
}

struct FlatCase {
  std::uint32_t height, width;
  unsigned char value, expected;
};

TEST_P(BoxRowTest, WorkedBoxes) {
  // 2 x 2 whose blue bytes are 10, 20, 30, 41: 101 >> 2.
  Source square(2, 2, 2 * srcPixel(), srcPixel());
  square.buffer.fill(7);
  const unsigned char blues[] = {10, 20, 30, 41};
  for (int i = 0; i < 4; ++i) square.buffer[i * srcPixel()] = blues[i];
  Destination dst(1, dstPixel());
  Run(dst, square.buffer.data(), {0}, {2}, 2 * srcPixel(), 2);
  EXPECT_EQ(dst[0], 25);
  EXPECT_EQ(dst[1], 7);

  const FlatCase flats[] = {{16, 16, 255, 255}, {16, 16, 0, 0},     {1, 3, 255, 254},
                            {3, 3, 255, 254},   {13, 13, 255, 253}, {15, 15, 255, 253},
                            {15, 16, 255, 254}, {16, 16, 128, 128}, {1, 1, 77, 77},
                            {4, 4, 200, 200},   {3, 5, 200, 199},   {16, 7, 100, 99}};
  for (const FlatCase& flat : flats) {
    Source source(flat.height, flat.width, flat.width * srcPixel(), srcPixel());
    source.buffer.fill(flat.value);
    Destination out(1, dstPixel());
    Run(out, source.buffer.data(), {0}, {flat.width}, source.stride, flat.height);
    std::array<unsigned char, 4> expected;
    expected.fill(flat.expected);
    if (unit().byte3 == test::KernelByte3::kOpaque) expected[3] = 0xFF;
    for (int b = 0; b < dstPixel(); ++b) {
      EXPECT_EQ(out[b], expected[b]) << flat.height << "x" << flat.width << " byte " << b;
    }
  }
}

// Bytes outside the boxes (the padding at the end of a row, the pixel after a box) do not
// change a result: a padded source gives what a packed copy of its pixels gives.
TEST_P(BoxRowTest, PaddingDoesNotChangeResults) {
  std::mt19937 random(5);
  constexpr int kRows = 5, kColumns = 9;
  const std::size_t rowBytes = kColumns * srcPixel();
  Source packed(kRows, kColumns, rowBytes, srcPixel());
  Source padded(kRows, kColumns, rowBytes + 5, srcPixel());
  for (std::size_t i = 0; i < padded.buffer.size(); ++i) {
    padded.buffer[i] = static_cast<unsigned char>(random());
  }
  for (int r = 0; r < kRows; ++r) {
    for (std::size_t b = 0; b < rowBytes; ++b) {
      packed.buffer[r * packed.stride + b] = padded.buffer[r * padded.stride + b];
    }
  }
  const std::vector<SrcOffset> offsets{0, SrcOffset(3) * srcPixel(), SrcOffset(7) * srcPixel()};
  const std::vector<std::uint32_t> widths{3, 4, 2};
  Destination fromPacked(3, dstPixel()), fromPadded(3, dstPixel());
  Run(fromPacked, packed.buffer.data(), offsets, widths, packed.stride, kRows);
  Run(fromPadded, padded.buffer.data(), offsets, widths, padded.stride, kRows);
  for (int i = 0; i < 3 * dstPixel(); ++i) EXPECT_EQ(fromPacked[i], fromPadded[i]);
}

// A width above 16 has no kernel piece: such a box takes the plain average (bytes 0-2)
// and the run goes on with the next box.
TEST_P(BoxRowTest, WidthAboveSixteenTakesThePlainAverage) {
  Source source(2, 20, 20 * srcPixel(), srcPixel());
  source.buffer.fill(100);
  Destination dst(2, dstPixel());
  Run(dst, source.buffer.data(), {0, 0}, {20, 3}, source.stride, 2);
  EXPECT_EQ(dst[0], 100);          // exact mean
  EXPECT_EQ(dst[dstPixel()], 99);  // the 2 x 3 kernel piece
  EXPECT_TRUE(dst.CanaryIntact());
}

INSTANTIATE_TEST_SUITE_P(Units, BoxRowTest, testing::ValuesIn(test::kUnitsUnderTest),
                         test::UnitName());

}  // namespace
}  // namespace viru
