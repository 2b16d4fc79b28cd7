// Resize8To8 against a per-pixel model over random geometries (every mode, unknown ones
// included), with source and destination touching an inaccessible page before or after
// them and canaries in the destination's row padding; and the cases its own rules single out.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "dispatch.h"
#include "gray8_tables.h"
#include "row_kernel.h"
#include "support/guarded_buffer.h"
#include "viru.h"

namespace viru {
namespace {

// Every destination byte starts as this value, and the model receives the same canary-filled copy,
// so a write to row padding or to any byte the model leaves alone shows up as a mismatch.
constexpr unsigned char kCanary = 0xA5;

// The inputs of one call. dstStride is signed: when it is negative, row 0 lies at the highest
// address and later rows go down in memory.
struct Geometry {
  std::uint32_t srcWidth, srcHeight, dstWidth, dstHeight;
  std::size_t srcStride;
  std::ptrdiff_t dstStride;
  double srcX, stepX, srcY, stepY;
  int mode;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << "src " << g.srcWidth << "x" << g.srcHeight << " stride " << g.srcStride << " dst "
            << g.dstWidth << "x" << g.dstHeight << " stride " << g.dstStride << " x " << g.srcX
            << "+" << g.stepX << " y " << g.srcY << "+" << g.stepY << " mode " << g.mode;
}

// Offset of destination row 0 inside the buffer. Example: stride -5 and height 3 give 10, so the
// rows start at 10, 5 and 0.
std::size_t FirstRow(const Geometry& g) {
  return g.dstStride < 0 ? static_cast<std::size_t>(-g.dstStride) * (g.dstHeight - 1) : 0;
}
// Bytes from the lowest row start to the end of the highest row's pixels, with no padding after
// it, so a guard page placed just after the buffer catches an overrun of one byte. Example: stride
// -5, height 3, width 4 gives 14.
std::size_t DstSize(const Geometry& g) {
  return static_cast<std::size_t>(std::abs(g.dstStride)) * (g.dstHeight - 1) + g.dstWidth;
}

// Each destination pixel from the tables, by the band and region it lies in.
std::vector<unsigned char> Model(const Geometry& g, const unsigned char* src,
                                 std::vector<unsigned char> dst) {
  // The model branches on the mode NormalisedMode gives for this call, not on g.mode, so unknown
  // and box modes take whatever branch that mapping selects.
  const int mode = NormalisedMode({nullptr, g.dstWidth, g.dstHeight, g.dstStride, 1, src,
                                   g.srcWidth, g.srcHeight, g.srcStride, 1, g.srcX, g.stepX, g.srcY,
                                   g.stepY, g.mode, nullptr});
  std::vector<std::uint8_t> weights(g.dstWidth);
  std::vector<std::uint32_t> indices(g.dstWidth), entries(g.dstHeight);
  std::vector<SrcOffset> offsets(g.dstHeight);
  AxisBounds cols{}, rows{};
  // The column table gives each destination column a source index and a weight. cols.leadCount and
  // cols.trailStart bound the centre region, where columns blend.
  BuildColumnTable8(g.dstWidth, g.srcWidth, weights.data(), indices.data(), g.srcX, g.stepX, &cols,
                    mode);
  // The row table gives each destination row a source offset and an entry. rows.leadCount and
  // rows.trailStart split the rows into leading, middle and trailing bands.
  BuildRowTable8(g.dstHeight, g.srcHeight, entries.data(), offsets.data(), g.srcStride, g.srcY,
                 g.stepY, &rows, mode);
  const bool equalWidths = g.dstWidth == g.srcWidth;
  // With equal widths and an origin of 0, columns map one to one, so outside nearest mode only the
  // rows blend.
  const bool verticalOnly = mode != ZM_MODE_NEAREST && g.srcX == 0.0 && equalWidths;
  for (std::uint32_t y = 0; y < g.dstHeight; ++y) {
    unsigned char* out = dst.data() + FirstRow(g) + y * g.dstStride;
    const unsigned char* row = src + offsets[y];
    const int band = y < rows.leadCount ? 0 : y < rows.trailStart ? 1 : 2;
    const std::uint32_t e = entries[y];
    for (std::uint32_t x = 0; x < g.dstWidth; ++x) {
      const bool centre = x >= cols.leadCount && x < cols.trailStart;
      // The default for edge columns and outer bands: the source pixel the column table points at.
      int v = row[indices[x]];
      if (mode == ZM_MODE_NEAREST) {
        // Nearest mode with equal widths copies the row byte for byte and ignores the index table,
        // whatever srcX is.
        if (equalWidths) v = row[x];
      } else if (verticalOnly && band == 0) {
        v = row[x];
      } else if (verticalOnly && band == 1) {
        // An entry of 0 copies this row and an entry of all ones copies the row below. Any other
        // entry blends the two rows by its low byte, but only in centre columns.
        if (e == 0) v = row[x];
        else if (e == 0xFFFFFFFFu) v = row[g.srcStride + x];
        else if (centre) {
          // Centre columns read source column x - cols.leadCount. Edge columns keep the indexed
          // pixel.
          const std::uint32_t j = x - cols.leadCount;
          v = blend(row[j], row[g.srcStride + j], e & 0xFF);
        }
      } else if (band == 1 && centre) {
        // Full bilinear: each of the two rows is blended horizontally by the column weight, then
        // the two results are blended vertically by the row weight.
        const unsigned char* p = row + indices[x];
        v = blend(blend(p[0], p[1], weights[x]),
                  blend(p[g.srcStride], p[g.srcStride + 1], weights[x]), e & 0xFF);
      }
      out[x] = static_cast<unsigned char>(v);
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
  g.srcWidth = pick(1, 24);
  g.srcHeight = pick(1, 24);
  g.dstWidth = pick(1, 30);
  g.dstHeight = pick(1, 30);
  // Half the strides have no padding. The rest carry 1 to 5 padding bytes, which must stay
  // canaries.
  g.srcStride = g.srcWidth + pick(0, 1) * pick(1, 5);
  g.dstStride =
      static_cast<std::ptrdiff_t>(g.dstWidth + pick(0, 1) * pick(1, 5)) * (pick(0, 1) ? -1 : 1);
  g.stepX = pick(0, 1) ? steps[pick(0, 8)] : real(0.1, 4.0);
  g.stepY = pick(0, 1) ? steps[pick(0, 8)] : real(0.1, 4.0);
  // srcX is exactly 0 in about a quarter of calls, so the vertical-only path gets exercised.
  g.srcX = pick(0, 3) == 0 ? 0.0 : pick(0, 2) ? real(-3.0, 3.0) : real(-0.5, 0.5) * g.srcWidth;
  g.srcY = pick(0, 2) ? real(-3.0, 3.0) : real(-0.5, 0.5) * g.srcHeight;
  if (pick(0, 2) == 0) g.dstWidth = g.srcWidth;  // row copies and the vertical-only case
  // 5 appears twice, and -1 and 9 are outside the named modes.
  const int modes[] = {0, 1, 2, 3, 4, 5, 5, 6, -1, 9};
  g.mode = modes[pick(0, 9)];
  return g;
}

void Check(const Geometry& g, std::mt19937& rng) {
  using test::GuardSide;
  // Each buffer has an inaccessible page either just before or just after it, chosen at random, so
  // a read or write one byte out of range faults.
  test::GuardedBuffer src(g.srcStride * (g.srcHeight - 1) + g.srcWidth,
                          rng() % 2 ? GuardSide::kFront : GuardSide::kBack);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(rng());
  test::GuardedBuffer dst(DstSize(g), rng() % 2 ? GuardSide::kFront : GuardSide::kBack);
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = kCanary;
  const std::vector<unsigned char> before(dst.data(), dst.data() + dst.size());
  // The expected image is computed from a copy of the destination taken before the call.
  const std::vector<unsigned char> expected = Model(g, src.data(), before);
  unsigned char background[4] = {1, 2, 3, 4};
  ResizeDispatch({dst.data() + FirstRow(g), g.dstWidth, g.dstHeight, g.dstStride, ZM_FMT_GRAY8,
                  src.data(), g.srcWidth, g.srcHeight, g.srcStride, ZM_FMT_GRAY8, g.srcX, g.stepX,
                  g.srcY, g.stepY, g.mode, rng() % 2 ? background : nullptr});
  ASSERT_EQ(std::vector<unsigned char>(dst.data(), dst.data() + dst.size()), expected) << g;
}

TEST(Resize8To8, MatchesThePerPixelModelOnRandomGeometries) {
  std::mt19937 rng(8);
  for (int i = 0; i < 4000; ++i) Check(RandomGeometry(rng), rng);
}

// Calls one after another keep nothing from each other: the same geometry again, and
// geometries that differ from it in one input only, each match the model.
TEST(Resize8To8, RepeatedAndNeighbouringGeometriesMatchThePerPixelModel) {
  std::mt19937 rng(25);
  for (int i = 0; i < 400; ++i) {
    const Geometry g = RandomGeometry(rng);
    Geometry h = g;
    switch (i % 8) {
      case 0: h.srcX = -h.srcX; break;  // 0.0 becomes -0.0: other bits, the same position
      case 1: h.stepX += 0.25; break;
      case 2: h.srcY += 0.5; break;
      case 3: h.stepY += 0.25; break;
      case 4: h.srcStride += 1; break;
      case 5: h.mode = h.mode == 0 ? 5 : 0; break;
      case 6: h.srcHeight += 1; break;
      default: h.dstHeight += 1; break;
    }
    // The order g, g, h, g repeats a geometry, then changes one input, then returns. Any state
    // left over from an earlier call would break one of the later matches.
    for (const Geometry* each : std::initializer_list<const Geometry*>{&g, &g, &h, &g})
      Check(*each, rng);
  }
}

// A 4x4 ramp: pixel (x, y) = 10 * y + x.
std::vector<unsigned char> Ramp() {
  std::vector<unsigned char> src(16);
  for (int i = 0; i < 16; ++i) src[i] = static_cast<unsigned char>(10 * (i / 4) + i % 4);
  return src;
}

// The source is 4 pixels wide and packed, with height src.size() / 4. The destination is packed
// and filled with canaries.
std::vector<unsigned char> Resample(const std::vector<unsigned char>& src, std::uint32_t dstWidth,
                                    std::uint32_t dstHeight, double srcX, double stepX, double srcY,
                                    double stepY, int mode, unsigned char* background = nullptr) {
  std::vector<unsigned char> dst(std::size_t{dstWidth} * dstHeight, kCanary);
  ResizeDispatch({dst.data(), dstWidth, dstHeight, static_cast<std::ptrdiff_t>(dstWidth),
                  ZM_FMT_GRAY8, src.data(), 4, static_cast<std::uint32_t>(src.size() / 4), 4,
                  ZM_FMT_GRAY8, srcX, stepX, srcY, stepY, mode, background});
  return dst;
}
using Bytes = std::vector<unsigned char>;

TEST(Resize8To8, NearestStartsAtTheLeftPixelOfThePair) {
  // A step of 2 from 0 in nearest mode picks columns 0 and 2 of rows 0 and 2, giving 0, 2, 20 and
  // 22.
  EXPECT_EQ(Resample(Ramp(), 2, 2, 0.0, 2.0, 0.0, 2.0, ZM_MODE_NEAREST), (Bytes{0, 2, 20, 22}));
}

TEST(Resize8To8, BilinearRowsStartAtTheOriginAndColumnsAtTheCentre) {
  // Row 1 comes from source row 2 with weight 0; column 1 from columns 2 and 3 at 128.
  // Both destination rows lie in the middle band; column 1 lies in the centre region.
  const Bytes out = Resample(Ramp(), 2, 2, 0.0, 2.0, 0.0, 2.0, ZM_MODE_BILINEAR);
  // Index 3 is destination row 1, column 1 of the 2-wide output.
  EXPECT_EQ(out[3], 20 + blend(2, 3, 128));
}

TEST(Resize8To8, EveryModeButNearestAndFieldsIsTheSameBilinear) {
  const Bytes bilinear = Resample(Ramp(), 3, 5, -0.4, 1.3, -0.7, 0.9, ZM_MODE_BILINEAR);
  unsigned char red[4] = {0, 0, 255, 255};
  // The background modes receive a background here, and their output must still equal the plain
  // bilinear result.
  for (int mode : {2, 3, 4, 6, 7, -5, 1000})
    EXPECT_EQ(Resample(Ramp(), 3, 5, -0.4, 1.3, -0.7, 0.9, mode, red), bilinear) << mode;
  // Box modes with large steps as well.
  EXPECT_EQ(Resample(Ramp(), 2, 2, 0.0, 2.0, 0.0, 2.0, ZM_MODE_BOX_BG),
            Resample(Ramp(), 2, 2, 0.0, 2.0, 0.0, 2.0, ZM_MODE_BILINEAR));
}

TEST(Resize8To8, VerticalOnlyRowsWithWeightZeroOrFullAreExactCopies) {
  std::vector<unsigned char> src(4 * 3);
  // Each byte gets a distinct value, so a copy taken from the wrong row or column would not match.
  for (int i = 0; i < 12; ++i) src[i] = static_cast<unsigned char>(37 * i + 5);
  // Rows at 0.999 (weight 255: a copy of the row below) and 1.0 (weight 0: a copy of
  // its own row); stepX 3 has no effect.
  std::vector<unsigned char> dst(8, kCanary);
  ResizeDispatch({dst.data(), 4, 2, 4, ZM_FMT_GRAY8, src.data(), 4, 3, 4, ZM_FMT_GRAY8, 0.0, 3.0,
                  0.999, 0.001, ZM_MODE_BILINEAR, nullptr});
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 4), Bytes(src.begin() + 4, src.begin() + 8));
  EXPECT_EQ(Bytes(dst.begin() + 4, dst.end()), Bytes(src.begin() + 4, src.begin() + 8));
}

TEST(Resize8To8, FieldsWithAnOddHeightDrawTheLastRowFromAPairOfItsOwn) {
  std::mt19937 rng(5);
  for (std::uint32_t height : {3u, 5u, 7u}) {
    // A stride of 7 with a width of 6 leaves one padding byte per row. srcX of 0.3 keeps this
    // geometry off the vertical-only path.
    Geometry g{6, 8, 6, height, 7, 7, 0.3, 0.9, 0.0, 1.0, ZM_MODE_FIELDS};
    Check(g, rng);
  }
}

}  // namespace
}  // namespace viru
