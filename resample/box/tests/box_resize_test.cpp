// Box reductions of every 24/32-bit format pair from the dispatcher to the last row:
// whole blocks of the source averaged by the kernels (steps up to 15) or exactly (16 and
// more), blended edges, cells wholly outside the source, and steps too large for 32 bits.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "box_reference.h"
#include "box_units.h"
#include "dispatch.h"
#include "guarded_buffer.h"
#include "viru.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::UnitUnderTest;

constexpr unsigned char kFill = 0x5A;
constexpr unsigned char kBlack[4] = {};
constexpr unsigned char kRed[4] = {0, 0, 255, 255};

int FormatOf(int pixelBytes) { return pixelBytes == 3 ? ZM_FMT_RGB24 : ZM_FMT_RGB32; }

struct Picture {
  Picture(std::uint32_t width, std::uint32_t height, std::size_t stride, int pixelBytes,
          std::mt19937& random)
      : width(width), height(height), stride(stride), pixelBytes(pixelBytes),
        pixels((height - 1) * stride + std::size_t{width} * pixelBytes) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<unsigned char>(random());
    }
  }
  std::uint32_t width, height;
  std::size_t stride;
  int pixelBytes;
  GuardedBuffer pixels;  // the last pixel ends at the last byte before a guard page
};

// A destination of `height` rows written upward in memory, then canary bytes and a
// guard page.
struct UpwardDestination {
  UpwardDestination(std::uint32_t width, std::uint32_t height, int pixelBytes)
      : width(width), height(height), pixelBytes(pixelBytes),
        stride(std::size_t{width} * pixelBytes + 2),
        bytes((height - 1) * stride + std::size_t{width} * pixelBytes + 4) {
    bytes.fill(kFill);
  }
  unsigned char* row(std::uint32_t y) { return bytes.data() + (height - 1 - y) * stride; }
  unsigned char* pixel(std::uint32_t x, std::uint32_t y) { return row(y) + x * pixelBytes; }
  std::ptrdiff_t signedStride() const { return -static_cast<std::ptrdiff_t>(stride); }
  bool CanaryIntact() {
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) {
      if (bytes[i] != kFill) return false;
    }
    return true;
  }
  std::uint32_t width, height;
  int pixelBytes;
  std::size_t stride;
  GuardedBuffer bytes;
};

class BoxResizeEndToEnd : public testing::TestWithParam<UnitUnderTest> {
 protected:
  const UnitUnderTest& unit() const { return GetParam(); }

  void Resize(UpwardDestination& dst, const Picture& src, double srcX, double stepX, double srcY,
              double stepY, int mode, const unsigned char* background = nullptr) {
    ResizeDispatch({dst.row(0), dst.width, dst.height, dst.signedStride(), FormatOf(dst.pixelBytes),
                    src.pixels.data(), src.width, src.height, src.stride, FormatOf(src.pixelBytes),
                    srcX, stepX, srcY, stepY, mode, background});
  }
};

// Integer steps over a source that the destination tiles exactly: every pixel is its
// step x step block, through the division series below 16 and exactly from 16 on. Byte 3
// of a 4-byte pixel is the kernels' (0xFF from a 24-bit source, the series' average from
// a 32-bit one) and keeps its value where the averagers write.
TEST_P(BoxResizeEndToEnd, WholeBlocksAtIntegerSteps) {
  std::mt19937 random(3);
  const int srcBytes = unit().srcBytes, dstBytes = unit().dstBytes;
  // 20 and 40 as thumbnails take them; 260 sums more rows than a 16-bit lane holds.
  for (const int step : {2, 3, 4, 5, 7, 8, 12, 15, 16, 17, 20, 40, 260}) {
    for (const int mode : {ZM_MODE_BOX, ZM_MODE_BOX_BG}) {
      SCOPED_TRACE("step " + std::to_string(step) + " mode " + std::to_string(mode));
      const std::uint32_t dstWidth = 5, dstHeight = 4;
      const Picture src(dstWidth * step, dstHeight * step, dstWidth * step * srcBytes + 1, srcBytes,
                        random);
      UpwardDestination dst(dstWidth, dstHeight, dstBytes);
      Resize(dst, src, 0.0, step, 0.0, step, mode);
      for (std::uint32_t y = 0; y < dstHeight; ++y) {
        const test::SourceView block{src.pixels.data() + y * step * src.stride, src.stride,
                                     srcBytes};
        for (std::uint32_t x = 0; x < dstWidth; ++x) {
          const std::size_t origin = std::size_t{x} * step * srcBytes;
          // With blended edges the last row and column end at the source's far edge and
          // go through the edge averager (edge weight 0).
          const bool edge = mode == ZM_MODE_BOX_BG && (x + 1 == dstWidth || y + 1 == dstHeight);
          std::array<unsigned char, 4> expected{kFill, kFill, kFill, kFill};
          if (!edge && step < 16) {
            expected = test::KernelPixel(unit(), block, origin, step, step);
          } else {
            for (int c = 0; c < 3; ++c) {
              expected[c] = edge ? test::EdgeChannel(block, origin, step, step, kBlack, c)
                                 : test::MeanChannel(block, origin, step, step, c);
            }
          }
          for (int b = 0; b < dstBytes; ++b) {
            ASSERT_EQ(dst.pixel(x, y)[b], expected[b])
                << "pixel " << x << "," << y << " byte " << b;
          }
        }
      }
      EXPECT_TRUE(dst.CanaryIntact());
    }
  }
}

// A window that sticks out of the source on every side. Rows wholly outside keep their
// bytes in ZM_MODE_BOX; columns wholly outside are zero pixels on the kernels and keep
// their bytes on the plain averager. ZM_MODE_BOX_BG fills every cell wholly outside with
// black (bytes 0-2), whatever background the caller passes. Nothing outside either buffer
// is read or written.
TEST_P(BoxResizeEndToEnd, CellsWhollyOutsideTheSource) {
  std::mt19937 random(11);
  const int srcBytes = unit().srcBytes, dstBytes = unit().dstBytes;
  for (int trial = 0; trial < 40; ++trial) {
    const double step = 2.0 + (random() % 160) / 10.0;
    SCOPED_TRACE("step " + std::to_string(step) + " trial " + std::to_string(trial));
    // The destination covers source columns [-3, 9) and rows [-2, 7) steps; the source
    // ends before destination column 9 and row 7.
    const auto width = static_cast<std::uint32_t>(6 * step) - random() % 3;
    const auto height = static_cast<std::uint32_t>(4 * step) + random() % 3;
    const Picture source(width, height, width * srcBytes + random() % 3, srcBytes, random);
    UpwardDestination dst(12, 9, dstBytes);
    const int mode = trial % 2 ? ZM_MODE_BOX : ZM_MODE_BOX_BG;
    Resize(dst, source, -3.0 * step, step, -2.0 * step, step, mode, kRed);
    const bool kernels = step < 16.0;
    std::array<unsigned char, 4> outsideRow{kFill, kFill, kFill, kFill};
    std::array<unsigned char, 4> outsideColumn = outsideRow;
    if (mode == ZM_MODE_BOX_BG) {
      outsideRow = {0, 0, 0, kFill};
      outsideColumn = outsideRow;
    } else if (kernels) {
      outsideColumn = {0, 0, 0, 0};
    }
    for (std::uint32_t y = 0; y < 9; ++y) {
      for (std::uint32_t x = 0; x < 12; ++x) {
        const bool rowOutside = y < 2 || y > 6;
        const bool columnOutside = x < 3 || x > 8;
        // Rows 2-5 lie inside the source whatever its height.
        if (!rowOutside && !(columnOutside && y < 6)) continue;
        const auto& expected = rowOutside ? outsideRow : outsideColumn;
        for (int b = 0; b < dstBytes; ++b) {
          ASSERT_EQ(dst.pixel(x, y)[b], expected[b]) << "pixel " << x << "," << y << " byte " << b;
        }
      }
    }
    EXPECT_TRUE(dst.CanaryIntact());
  }
}

// A step whose integer part does not fit 32 bits must not wrap into the kernel range:
// the whole source becomes one box of the plain averager.
TEST_P(BoxResizeEndToEnd, HugeStepsTakeThePlainAverager) {
  std::mt19937 random(5);
  const Picture src(40, 30, 40 * unit().srcBytes, unit().srcBytes, random);
  for (const double step : {4294967300.0, 1e12}) {
    UpwardDestination dst(2, 2, unit().dstBytes);
    Resize(dst, src, 0.0, step, 0.0, step, ZM_MODE_BOX);
    const test::SourceView whole{src.pixels.data(), src.stride, unit().srcBytes};
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(dst.row(0)[c], test::MeanChannel(whole, 0, 30, 40, c)) << step;
    }
    if (unit().dstBytes == 4) {
      EXPECT_EQ(dst.row(0)[3], kFill);
    }
    EXPECT_TRUE(dst.CanaryIntact());
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, BoxResizeEndToEnd, testing::ValuesIn(test::kUnitsUnderTest),
                         test::UnitName());

}  // namespace
}  // namespace viru
