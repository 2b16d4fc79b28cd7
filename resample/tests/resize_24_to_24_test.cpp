// Resize24To24 against a slow per-pixel model over random geometries, with the source
// ending at an inaccessible page and the destination framed by canary bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <vector>

#include "axis_table.h"
#include "dispatch.h"
#include "row_kernels_24.h"
#include "support/guarded_buffer.h"
#include "viru.h"

namespace viru {
namespace {

constexpr unsigned char kCanary = 0xA5;

struct Geometry {
  std::uint32_t srcWidth, srcHeight, dstWidth, dstHeight;
  std::size_t srcStride;
  std::ptrdiff_t dstStride;
  double srcX, stepX, srcY, stepY;
  int mode;
  bool background;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << "src " << g.srcWidth << "x" << g.srcHeight << " stride " << g.srcStride << " dst "
            << g.dstWidth << "x" << g.dstHeight << " stride " << g.dstStride << " x " << g.srcX
            << "+" << g.stepX << " y " << g.srcY << "+" << g.stepY << " mode " << g.mode << " bg "
            << g.background;
}

// Destination memory: rows |dstStride| apart, the first row at the top for a positive
// stride and at the bottom for a negative one.
struct DstLayout {
  std::size_t size;
  std::size_t firstRow;
};
DstLayout Layout(const Geometry& g) {
  const std::size_t span = static_cast<std::size_t>(std::abs(g.dstStride)) * (g.dstHeight - 1);
  return {span + 3 * std::size_t{g.dstWidth}, g.dstStride < 0 ? span : 0};
}

struct Axis {
  std::vector<std::uint32_t> entries;
  std::vector<SrcOffset> offsets;
  AxisBounds bounds;
};
Axis BuildAxis(std::uint32_t count, std::uint32_t length, std::uint64_t unit, double origin,
               double step, int mode) {
  Axis a{std::vector<std::uint32_t>(count), std::vector<SrcOffset>(count), {}};
  BuildAxisTable(count, length, a.entries.data(), a.offsets.data(), unit, origin, step, &a.bounds,
                 mode);
  return a;
}

int Byte(std::uint32_t entry, int c) { return (entry >> (8 * c)) & 0xFF; }

// What each destination pixel must hold, computed one pixel at a time from the rules:
// which band and region it lies in, and the formula of that place.
std::vector<unsigned char> Model(const Geometry& g, const unsigned char* src,
                                 const unsigned char* bg, std::vector<unsigned char> dst) {
  const int mode = g.mode;
  const DstLayout layout = Layout(g);
  const Axis cols = BuildAxis(g.dstWidth, g.srcWidth, 3, g.srcX, g.stepX,
                              mode == ZM_MODE_FIELDS ? ZM_MODE_BILINEAR : mode);
  const Axis rows = BuildAxis(g.dstHeight, g.srcHeight, g.srcStride, g.srcY, g.stepY, mode);
  const std::uint32_t last = g.dstWidth - 1;
  const std::uint32_t rightStart =
      std::min(std::max(cols.bounds.leadCount, std::min(cols.bounds.trailStart, last)), last);
  const std::uint32_t topHeight = rows.bounds.leadCount;
  const std::uint32_t bottomBand = std::max(topHeight, rows.bounds.trailStart);

  for (std::uint32_t y = 0; y < g.dstHeight; ++y) {
    unsigned char* out = dst.data() + layout.firstRow + y * g.dstStride;
    const unsigned char* row = src + rows.offsets[y];
    const int band = y < topHeight ? 0 : y < bottomBand ? 1 : 2;
    for (std::uint32_t x = 0; x < g.dstWidth; ++x) {
      const int region = x >= rightStart ? 2 : x < cols.bounds.leadCount ? 0 : 1;
      const unsigned char* p =
          row + (mode == ZM_MODE_NEAREST && g.dstWidth == g.srcWidth ? 3 * SrcOffset{x}
                                                                     : cols.offsets[x]);
      for (int c = 0; c < 3; ++c) {
        const int P = p[c];
        const auto R = [&] { return p[3 + c]; };
        const auto D = [&] { return p[g.srcStride + c]; };
        const auto DR = [&] { return p[g.srcStride + 3 + c]; };
        const int wc = Byte(cols.entries[x], c), wr = Byte(rows.entries[y], c), G = bg[c];
        int v;
        if (mode == ZM_MODE_NEAREST) {
          v = P;
        } else if (mode == ZM_MODE_BILINEAR_BG) {
          const bool plainCorner =
              region == 2 && ((y == 0 && band == 0) || (y == g.dstHeight - 1 && band == 2));
          if (plainCorner) v = P;
          else if (band == 1 && region == 1) v = blend(blend(P, R(), wc), blend(D(), DR(), wc), wr);
          else if (band == 1 && region == 0) v = blend(blend(G, P, wc), blend(G, D(), wc), wr);
          else if (band == 1) v = blend(G, blend(P, D(), wr), wc);
          else if (region == 1) v = blend(G, blend(P, R(), wc), wr);
          else v = blend(G, P, (wc * wr) >> 8);
        } else {  // clamp path
          if (band == 1 && region == 1) v = blend(blend(P, R(), wc), blend(D(), DR(), wc), wr);
          else if (band == 1) v = blend(P, D(), wr);
          else if (region == 1) v = blend(P, R(), wc);
          else v = P;
        }
        out[3 * x + c] = static_cast<unsigned char>(v);
      }
    }
  }
  return dst;
}

Geometry RandomGeometry(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  const double steps[] = {0.25, 0.5, 0.75, 1.0, 1.0 / 3, 1.5, 2.0, 2.5, 3.7};
  Geometry g{};
  g.srcWidth = pick(2, 24);
  g.srcHeight = pick(2, 24);
  g.dstWidth = pick(2, 30);
  g.dstHeight = pick(2, 30);
  g.srcStride = 3 * g.srcWidth + pick(0, 1) * pick(1, 5);
  g.dstStride =
      static_cast<std::ptrdiff_t>(3 * g.dstWidth + pick(0, 1) * pick(1, 5)) * (pick(0, 1) ? -1 : 1);
  g.stepX = pick(0, 1) ? steps[pick(0, 8)] : real(0.1, 4.0);
  g.stepY = pick(0, 1) ? steps[pick(0, 8)] : real(0.1, 4.0);
  g.srcX = pick(0, 2) ? real(-3.0, 3.0) : real(-0.5, 0.5) * g.srcWidth;
  g.srcY = pick(0, 2) ? real(-3.0, 3.0) : real(-0.5, 0.5) * g.srcHeight;
  if (pick(0, 3) == 0) g.dstWidth = g.srcWidth;  // the row-copy case of mode 0
  // Interpolating modes only: box modes are checked with the box downscaler.
  const int modes[] = {0, 1, 2, 5, 6};
  g.mode = modes[pick(0, 4)];
  g.background = pick(0, 1);
  return g;
}

void Check(const Geometry& g, std::mt19937& rng) {
  test::GuardedBuffer src(g.srcStride * (g.srcHeight - 1) + 3 * std::size_t{g.srcWidth});
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(rng());
  const DstLayout layout = Layout(g);
  test::GuardedBuffer dst(layout.size);
  dst.fill(kCanary);
  unsigned char background[4] = {static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()), 0xEE};
  static const unsigned char kBlack[4] = {0, 0, 0, 0};

  const std::vector<unsigned char> before(dst.data(), dst.data() + dst.size());
  const std::vector<unsigned char> expected =
      Model(g, src.data(), g.background ? background : kBlack, before);

  ResizeDispatch({dst.data() + layout.firstRow, g.dstWidth, g.dstHeight, g.dstStride, ZM_FMT_RGB24,
                  src.data(), g.srcWidth, g.srcHeight, g.srcStride, ZM_FMT_RGB24, g.srcX, g.stepX,
                  g.srcY, g.stepY, g.mode, g.background ? background : nullptr});
  const std::vector<unsigned char> actual(dst.data(), dst.data() + dst.size());
  ASSERT_EQ(actual, expected) << g;
  ASSERT_TRUE(dst.CanariesIntact()) << g;
}

TEST(Resize24To24, MatchesThePerPixelModelOnRandomGeometries) {
  std::mt19937 rng(20261214);
  for (int i = 0; i < 3000; ++i) Check(RandomGeometry(rng), rng);
}

TEST(Resize24To24, NearestWithEqualWidthsCopiesWholeRowsWhateverTheOrigin) {
  std::mt19937 rng(7);
  Geometry g{6, 4, 6, 3, 18, 18, 5.0, 0.5, 0.0, 1.0, ZM_MODE_NEAREST, false};
  Check(g, rng);
}

TEST(Resize24To24, BackgroundModeWithNullBackgroundFadesToBlack) {
  const unsigned char src[2 * 2 * 3] = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
  unsigned char dst[8 * 8 * 3];
  std::fill(std::begin(dst), std::end(dst), kCanary);
  ResizeDispatch({dst, 8, 8, 24, ZM_FMT_RGB24, src, 2, 2, 6, ZM_FMT_RGB24, -3.0, 1.0, -3.0, 1.0,
                  ZM_MODE_BILINEAR_BG, nullptr});
  EXPECT_EQ(dst[0], 0);  // far outside: the background itself
  EXPECT_EQ(dst[1], 0);
  EXPECT_EQ(dst[2], 0);
}

// Windows so degenerate that positions are NaN, infinite or beyond 32 bits: nothing is
// read outside the source and nothing written outside the destination's pixels. Both
// buffers start at a guard page in one pass and end at one in the other; the destination
// rows, written downward and upward, leave their padding and the canaries around them
// untouched.
TEST(Resize24To24, DegenerateWindowsStayInsideBothBuffers) {
  using Flush = test::GuardedBuffer::Flush;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {nan, inf, -inf, 1e300, -1e300, 5e9, -5e9, 0.0, -1.0};
  constexpr std::uint32_t kWidth = 6, kHeight = 5;
  constexpr std::size_t kStride = 3 * kWidth + 2;
  for (const Flush flush : {Flush::kStart, Flush::kEnd}) {
    test::GuardedBuffer src(3 * 5 * 4, flush);
    src.fill(9);
    test::GuardedBuffer dst((kHeight - 1) * kStride + 3 * kWidth, flush);
    dst.fill(kCanary);
    for (const bool upward : {false, true}) {
      unsigned char* first = dst.data() + (upward ? (kHeight - 1) * kStride : 0);
      const std::ptrdiff_t stride = upward ? -std::ptrdiff_t{kStride} : std::ptrdiff_t{kStride};
      for (int mode = 0; mode <= 6; ++mode)
        for (double origin : values)
          for (double step : values)
            ResizeDispatch({first, kWidth, kHeight, stride, ZM_FMT_RGB24, src.data(), 5, 4, 15,
                            ZM_FMT_RGB24, origin, step, origin, step, mode, nullptr});
      EXPECT_TRUE(dst.CanariesIntact()) << "upward " << upward;
      for (std::uint32_t row = 0; row + 1 < kHeight; ++row) {
        EXPECT_EQ(dst[row * kStride + 3 * kWidth], kCanary) << "padding of row " << row;
        EXPECT_EQ(dst[row * kStride + 3 * kWidth + 1], kCanary) << "padding of row " << row;
      }
    }
  }
}

TEST(Resize24To24, FieldsWithOddHeightDrawTheLastRowFromItsOwnPair) {
  std::mt19937 rng(11);
  Geometry g{5, 8, 5, 5, 15, 15, 0.0, 1.0, 0.0, 1.5, ZM_MODE_FIELDS, false};
  Check(g, rng);
}

TEST(Resize24To24, ModesWithoutTablesWriteNothing) {
  const unsigned char src[3 * 3 * 3] = {};
  for (int mode : {-1, 7, 1000}) {
    std::vector<unsigned char> dst(4 * 4 * 3, kCanary);
    ResizeDispatch({dst.data(), 4, 4, 12, ZM_FMT_RGB24, src, 3, 3, 9, ZM_FMT_RGB24, 0, 0.7, 0, 0.7,
                    mode, nullptr});
    EXPECT_EQ(dst, std::vector<unsigned char>(4 * 4 * 3, kCanary)) << "mode " << mode;
  }
}

}  // namespace
}  // namespace viru

namespace viru {
namespace {

bool OvercommitRefusesHugeBlocks() {
  std::ifstream mode("/proc/sys/vm/overcommit_memory");
  int value = -1;
  return (mode >> value) && value != 1;
}

// Tables for a 2^32 - 1 square destination need about 100 GB: the allocation fails and
// the destination stays untouched. (ASan would abort on the failed allocation instead
// of returning null, and an always-overcommitting kernel would grant it.)
TEST(Resize24To24, TablesThatCannotBeAllocatedLeaveTheDestinationUntouched) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator aborts on failure";
#endif
  if (!OvercommitRefusesHugeBlocks()) GTEST_SKIP() << "this kernel grants any allocation";
  const unsigned char src[2 * 2 * 3] = {};
  unsigned char dst[16];
  std::fill(std::begin(dst), std::end(dst), kCanary);
  ResizeDispatch({dst, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, ZM_FMT_RGB24, src, 2, 2, 6, ZM_FMT_RGB24, 0, 1,
                  0, 1, ZM_MODE_BILINEAR, nullptr});
  EXPECT_EQ(std::count(std::begin(dst), std::end(dst), kCanary), 16);
}

}  // namespace
}  // namespace viru
