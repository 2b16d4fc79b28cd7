// 24-bit box reductions from the dispatcher to the last row: whole blocks of the source
// averaged by the kernels (steps up to 15) or exactly (16 and more), blended edges, and
// steps too large for 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "box_reference.h"
#include "dispatch.h"
#include "guarded_buffer.h"
#include "viru.h"

namespace viru {
namespace {

using test::GuardedBuffer;

constexpr unsigned char kFill = 0x5A;
constexpr unsigned char kBlack[4] = {};

struct Picture {
  Picture(std::uint32_t width, std::uint32_t height, std::size_t stride, std::mt19937& random)
      : width(width), height(height), stride(stride),
        pixels((height - 1) * stride + std::size_t{width} * 3) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(random());
  }
  std::uint32_t width, height;
  std::size_t stride;
  GuardedBuffer pixels;  // the last pixel is the last byte before a guard page
};

// A destination of `height` rows written upward in memory, then canary bytes and a
// guard page.
struct UpwardDestination {
  UpwardDestination(std::uint32_t width, std::uint32_t height)
      : width(width), height(height), stride(std::size_t{width} * 3 + 2),
        bytes((height - 1) * stride + std::size_t{width} * 3 + 4) {
    bytes.fill(kFill);
  }
  unsigned char* row(std::uint32_t y) { return bytes.data() + (height - 1 - y) * stride; }
  std::ptrdiff_t signedStride() const { return -static_cast<std::ptrdiff_t>(stride); }
  bool CanaryIntact() {
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) {
      if (bytes[i] != kFill) return false;
    }
    return true;
  }
  std::uint32_t width, height;
  std::size_t stride;
  GuardedBuffer bytes;
};

void Resize(UpwardDestination& dst, const Picture& src, double srcX, double stepX, double srcY,
            double stepY, int mode) {
  ResizeDispatch({dst.row(0), dst.width, dst.height, dst.signedStride(), ZM_FMT_RGB24,
                  src.pixels.data(), src.width, src.height, src.stride, ZM_FMT_RGB24, srcX,
                  stepX, srcY, stepY, mode, nullptr});
}

// Integer steps over a source that the destination tiles exactly: every pixel is its
// step x step block, through the division series below 16 and exactly from 16 on.
TEST(BoxResize24To24EndToEnd, WholeBlocksAtIntegerSteps) {
  std::mt19937 random(3);
  for (const int step : {2, 3, 4, 5, 7, 8, 12, 15, 16, 17}) {
    for (const int mode : {ZM_MODE_BOX, ZM_MODE_BOX_BG}) {
      SCOPED_TRACE("step " + std::to_string(step) + " mode " + std::to_string(mode));
      const std::uint32_t dstWidth = 5, dstHeight = 4;
      const Picture src(dstWidth * step, dstHeight * step, dstWidth * step * 3 + 1, random);
      UpwardDestination dst(dstWidth, dstHeight);
      Resize(dst, src, 0.0, step, 0.0, step, mode);
      for (std::uint32_t y = 0; y < dstHeight; ++y) {
        const test::SourceView block{src.pixels.data() + y * step * src.stride, src.stride, 3};
        for (std::uint32_t x = 0; x < dstWidth; ++x) {
          // With blended edges the last row and column end at the source's far edge and
          // go through the edge averager (edge weight 0).
          const bool edge = mode == ZM_MODE_BOX_BG && (x + 1 == dstWidth || y + 1 == dstHeight);
          for (int c = 0; c < 3; ++c) {
            const std::size_t origin = std::size_t{x} * step * 3;
            const unsigned char expected =
                edge       ? test::EdgeChannel(block, origin, step, step, kBlack, c)
                : step < 16 ? test::KernelChannel(block, origin, step, step, c)
                            : test::MeanChannel(block, origin, step, step, c);
            ASSERT_EQ(dst.row(y)[x * 3 + c], expected) << "pixel " << x << "," << y;
          }
        }
      }
      EXPECT_TRUE(dst.CanaryIntact());
    }
  }
}

// Windows that stick out of the source on every side: cells wholly outside are black in
// the blended mode and untouched in the plain one; nothing reads or writes out of bounds.
TEST(BoxResize24To24EndToEnd, WindowsBeyondTheSource) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 40; ++trial) {
    const double step = 2.0 + (random() % 160) / 10.0;
    // The destination covers source columns [-3, 9) and rows [-2, 7) steps; the source
    // ends before its last column and row.
    const auto width = static_cast<std::uint32_t>(6 * step) - random() % 3;
    const auto height = static_cast<std::uint32_t>(4 * step) + random() % 3;
    const Picture source(width, height, width * 3 + random() % 3, random);
    UpwardDestination dst(12, 9);
    const int mode = trial % 2 ? ZM_MODE_BOX : ZM_MODE_BOX_BG;
    Resize(dst, source, -3.0 * step, step, -2.0 * step, step, mode);
    const unsigned char corner = mode == ZM_MODE_BOX ? kFill : 0;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(dst.row(0)[c], corner) << "step " << step;
      EXPECT_EQ(dst.row(8)[11 * 3 + c], corner) << "step " << step;
    }
    EXPECT_TRUE(dst.CanaryIntact());
  }
}

// A step whose integer part does not fit 32 bits must not wrap into the kernel range:
// the whole source becomes one box of the plain averager.
TEST(BoxResize24To24EndToEnd, HugeStepsTakeThePlainAverager) {
  std::mt19937 random(5);
  const Picture src(40, 30, 120, random);
  for (const double step : {4294967300.0, 1e12}) {
    UpwardDestination dst(2, 2);
    Resize(dst, src, 0.0, step, 0.0, step, ZM_MODE_BOX);
    const test::SourceView whole{src.pixels.data(), src.stride, 3};
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(dst.row(0)[c], test::MeanChannel(whole, 0, 30, 40, c)) << step;
    }
    EXPECT_TRUE(dst.CanaryIntact());
  }
}

}  // namespace
}  // namespace viru
