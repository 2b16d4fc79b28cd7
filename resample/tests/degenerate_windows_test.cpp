// Windows so degenerate that positions are NaN, infinite, negative or beyond 32 bits, in
// every mode and one outside 0-6, on all seventeen pairs: nothing is read outside the
// source and nothing written outside the destination's pixels. Both buffers touch a guard
// page at their start in one pass and at their end in the other; source rows have odd
// strides (16-bit words at odd addresses), and destination rows, written downward and
// upward, leave their padding and the canaries around them untouched.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>

#include "dispatch.h"
#include "support/guarded_buffer.h"
#include "viru.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::GuardSide;

struct FormatPair {
  int srcFormat, dstFormat;
};
void PrintTo(const FormatPair& pair, std::ostream* os) {
  *os << pair.srcFormat << "->" << pair.dstFormat;
}

std::size_t BytesOf(int format) {
  switch (format) {
    case ZM_FMT_GRAY8: return 1;
    case ZM_FMT_RGB24: return 3;
    case ZM_FMT_RGB32: return 4;
    default: return 2;
  }
}

constexpr unsigned char kCanary = 0xA5;

class DegenerateWindows : public testing::TestWithParam<FormatPair> {};

TEST_P(DegenerateWindows, StayInsideBothBuffers) {
  const FormatPair pair = GetParam();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {nan, inf, -inf, 1e300, -1e300, 5e9, -5e9, 0.0, -1.0, -0.3, 2.5};
  constexpr std::uint32_t kSrcWidth = 5, kSrcHeight = 4, kWidth = 6, kHeight = 5;
  const std::size_t sb = BytesOf(pair.srcFormat), db = BytesOf(pair.dstFormat);
  const std::size_t srcStride = sb * kSrcWidth + 1;
  const std::size_t stride = db * kWidth + 2;
  for (const GuardSide side : {GuardSide::kFront, GuardSide::kBack}) {
    SCOPED_TRACE(side == GuardSide::kFront ? "guard page before" : "guard page after");
    GuardedBuffer src(1 + srcStride * (kSrcHeight - 1) + sb * kSrcWidth, side);
    src.fill(9);
    GuardedBuffer dst((kHeight - 1) * stride + db * kWidth, side);
    dst.fill(kCanary);
    for (const bool upward : {false, true}) {
      unsigned char* first = dst.data() + (upward ? (kHeight - 1) * stride : 0);
      const std::ptrdiff_t dstStride = upward ? -std::ptrdiff_t(stride) : std::ptrdiff_t(stride);
      for (int mode : {0, 1, 2, 3, 4, 5, 6, 9})
        for (double origin : values)
          for (double step : values)
            ResizeDispatch({first, kWidth, kHeight, dstStride, pair.dstFormat, src.data() + 1,
                            kSrcWidth, kSrcHeight, srcStride, pair.srcFormat, origin, step, -origin,
                            step, mode, nullptr});
      EXPECT_TRUE(src.CanariesIntact());
      EXPECT_TRUE(dst.CanariesIntact()) << "upward " << upward;
      for (std::uint32_t row = 0; row + 1 < kHeight; ++row) {
        EXPECT_EQ(dst[row * stride + db * kWidth], kCanary) << "padding of row " << row;
        EXPECT_EQ(dst[row * stride + db * kWidth + 1], kCanary) << "padding of row " << row;
      }
    }
  }
}

constexpr int k24 = ZM_FMT_RGB24, k32 = ZM_FMT_RGB32, k565 = ZM_FMT_RGB565, k555 = ZM_FMT_RGB555;
INSTANTIATE_TEST_SUITE_P(
    EveryPair, DegenerateWindows,
    testing::Values(FormatPair{k24, k24}, FormatPair{k24, k32}, FormatPair{k24, k565},
                    FormatPair{k24, k555}, FormatPair{k32, k24}, FormatPair{k32, k32},
                    FormatPair{k32, k565}, FormatPair{k32, k555}, FormatPair{k565, k24},
                    FormatPair{k565, k32}, FormatPair{k565, k565}, FormatPair{k565, k555},
                    FormatPair{k555, k24}, FormatPair{k555, k32}, FormatPair{k555, k565},
                    FormatPair{k555, k555}, FormatPair{ZM_FMT_GRAY8, ZM_FMT_GRAY8}),
    [](const testing::TestParamInfo<FormatPair>& info) {
      return "From" + std::to_string(info.param.srcFormat) + "To" +
             std::to_string(info.param.dstFormat);
    });

}  // namespace
}  // namespace viru
