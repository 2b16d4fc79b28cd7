// Tables of the 8-bit driver: worked positions, the field pairs, and windows so
// degenerate that positions are NaN or infinite.
#include "gray8_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "sample_windows.h"
#include "viru.h"

namespace viru {
namespace {

struct Columns {
  std::vector<std::uint8_t> weights;
  std::vector<std::uint32_t> indices;
  AxisBounds bounds;
};
Columns BuildColumns(std::uint32_t count, std::uint32_t length, double origin, double step,
                     int mode) {
  Columns c{std::vector<std::uint8_t>(count, 0xEE), std::vector<std::uint32_t>(count), {}};
  BuildColumnTable8(count, length, c.weights.data(), c.indices.data(), origin, step, &c.bounds,
                    mode);
  return c;
}

struct Rows {
  std::vector<std::uint32_t> entries;
  std::vector<SrcOffset> offsets;
  AxisBounds bounds;
};
Rows BuildRows(std::uint32_t count, std::uint32_t length, std::uint64_t unit, double origin,
               double step, int mode) {
  Rows r{std::vector<std::uint32_t>(count, 0xEEEEEEEE), std::vector<SrcOffset>(count, 999999), {}};
  BuildRowTable8(count, length, r.entries.data(), r.offsets.data(), unit, origin, step, &r.bounds,
                 mode);
  return r;
}

using U32s = std::vector<std::uint32_t>;
using U8s = std::vector<std::uint8_t>;
using Offsets = std::vector<SrcOffset>;

TEST(Gray8Tables, NearestTakesTheLeftPixelOfTheBilinearPair) {
  // Centre of column 0 at 1.0, but the position 0.5 truncates to column 0.
  const Columns c = BuildColumns(4, 8, 0.0, 2.0, ZM_MODE_NEAREST);
  EXPECT_EQ(c.indices, (U32s{0, 2, 4, 6}));
  EXPECT_EQ(c.weights, U8s(4, 0xEE));  // not written in mode 0
  EXPECT_EQ(c.bounds.leadCount, 0u);
  EXPECT_EQ(c.bounds.trailStart, 4u);  // 6.5 is not beyond the last pixel 7
  // Beyond the last pixel is strictly beyond; before the first is below 0.
  const Columns edges = BuildColumns(5, 3, -1.0, 1.0, ZM_MODE_NEAREST);
  EXPECT_EQ(edges.indices, (U32s{0, 0, 1, 2, 2}));  // positions -1, 0, 1, 2, 3
  EXPECT_EQ(edges.bounds.leadCount, 1u);
  EXPECT_EQ(edges.bounds.trailStart, 4u);
}

TEST(Gray8Tables, BilinearColumnsAreCentredAndRowsAreNot) {
  const Columns c = BuildColumns(4, 8, 0.0, 2.0, ZM_MODE_BILINEAR);
  EXPECT_EQ(c.indices, (U32s{0, 2, 4, 6}));
  EXPECT_EQ(c.weights, (U8s{128, 128, 128, 128}));
  const Rows r = BuildRows(4, 8, 10, 0.0, 2.0, ZM_MODE_BILINEAR);
  EXPECT_EQ(r.offsets, (Offsets{0, 20, 40, 60}));
  EXPECT_EQ(r.entries, (U32s{0, 0, 0, 0}));
  EXPECT_EQ(r.bounds.trailStart, 4u);
  // At or past the last pixel is trailing with weight 0; below 0 leading.
  const Rows edge = BuildRows(5, 4, 3, -0.5, 0.75, ZM_MODE_BOX);
  EXPECT_EQ(edge.offsets, (Offsets{0, 0, 3, 3, 6}));  // -0.5, 0.25, 1, 1.75, 2.5
  EXPECT_EQ(edge.entries, (U32s{0, 0x40404040u, 0, 0xBFBFBFBFu, 0x80808080u}));
  EXPECT_EQ(edge.bounds.leadCount, 1u);
  EXPECT_EQ(edge.bounds.trailStart, 5u);
  const Columns trail = BuildColumns(3, 4, 2.75, 0.5, 77);  // positions 2.5, 3, 3.5
  EXPECT_EQ(trail.indices, (U32s{2, 3, 3}));
  EXPECT_EQ(trail.weights, (U8s{128, 0, 0}));
  EXPECT_EQ(trail.bounds.trailStart, 1u);
}

TEST(Gray8Tables, FieldPairsCountInRowPairs) {
  // Positions in pairs: origin 1 with step 0.5 starts at pair 0.75 (rows 0 and 1).
  const Rows r = BuildRows(6, 8, 10, 1.0, 0.5, ZM_MODE_FIELDS);
  // h = 1 + 0.25 - 0.5 = 0.75, 1.25, 1.75
  EXPECT_EQ(r.offsets, (Offsets{0, 10, 20, 30, 20, 30}));
  EXPECT_EQ(r.entries,
            (U32s{0xBFBFBFBFu, 0xBFBFBFBFu, 0x40404040u, 0x40404040u, 0xBFBFBFBFu, 0xBFBFBFBFu}));
  // An origin of 1 pair starts at source rows 2 and 3.
  EXPECT_EQ(BuildRows(2, 8, 10, 1.0, 1.0, ZM_MODE_FIELDS).offsets, (Offsets{20, 30}));
  // Leading pairs count both rows; trailing pairs start at their even row; an odd last
  // source row is never used.
  const Rows e = BuildRows(6, 5, 1, -1.0, 1.0, ZM_MODE_FIELDS);  // h = -1, 0, 1; last pair 1
  EXPECT_EQ(e.offsets, (Offsets{0, 1, 0, 1, 2, 3}));
  EXPECT_EQ(e.entries, U32s(6, 0));
  EXPECT_EQ(e.bounds.leadCount, 2u);
  EXPECT_EQ(e.bounds.trailStart, 4u);
}

// The row table leaves no entry unwritten: an odd last row is the even row of one more
// pair, and a leading last pair counts only the rows that exist.
TEST(Gray8Tables, FieldsWithAnOddCountFillTheLastRow) {
  const Rows r = BuildRows(5, 8, 10, 0.0, 1.0, ZM_MODE_FIELDS);  // h = 0, 1, 2
  EXPECT_EQ(r.offsets, (Offsets{0, 10, 20, 30, 40}));
  EXPECT_EQ(r.entries, U32s(5, 0));
  const Rows lead = BuildRows(3, 8, 10, -5.0, 1.0, ZM_MODE_FIELDS);
  EXPECT_EQ(lead.offsets, (Offsets{0, 10, 0}));
  EXPECT_EQ(lead.bounds.leadCount, 3u);
}

TEST(Gray8Tables, DegeneratePositionsStayInsideTheSource) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int mode : {0, 1, 5})
    for (double origin : {nan, inf, -inf, 1e300, 0.0})
      for (double step : {nan, inf, -inf, 0.0, -1.0, 1e-300}) {
        const Columns c = BuildColumns(7, 5, origin, step, mode);
        for (std::uint32_t index : c.indices) ASSERT_LE(index, 4u);
        const Rows r = BuildRows(7, 5, 3, origin, step, mode);
        for (SrcOffset offset : r.offsets) ASSERT_LE(offset, 12u);
        if (mode != 0) {
          for (std::uint32_t entry : r.entries) ASSERT_EQ(entry, (entry & 0xFF) * 0x01010101u);
        }
      }
  // A NaN position lies before the source.
  const Columns c = BuildColumns(3, 5, nan, 1.0, ZM_MODE_BILINEAR);
  EXPECT_EQ(c.bounds.leadCount, 3u);
}

// The nearest and bilinear rules of the 8-bit tables, position by position in doubles as
// the builders accumulate them: columns from the centred start, bilinear rows from the
// origin itself.
struct Model {
  U8s weights;
  U32s indices;
  AxisBounds bounds;
};
Model ModelAxis(std::uint32_t count, std::uint32_t length, double origin, double step, int mode,
                bool rows) {
  Model m{U8s(count, 0xEE), U32s(count), {0, count, {count, count}}};
  const std::uint32_t last = length - 1;
  const double lastPos = static_cast<double>(last);
  const bool nearest = mode == ZM_MODE_NEAREST;
  double e = rows && !nearest ? origin : origin + 0.5 * step - 0.5;
  for (std::uint32_t i = 0; i < count; ++i, e += step) {
    if (!(e >= 0)) {
      m.indices[i] = 0;
      if (!nearest) m.weights[i] = 0;
      m.bounds.leadCount = std::max(m.bounds.leadCount, i + 1);
    } else if (nearest ? e > lastPos : e >= lastPos) {
      m.indices[i] = last;
      if (!nearest) m.weights[i] = 0;
      m.bounds.trailStart = std::min(m.bounds.trailStart, i);
    } else if (nearest) {
      m.indices[i] = std::min(static_cast<std::uint32_t>(e + 0.000000001), last);
    } else {
      const auto k = static_cast<std::uint32_t>(e);
      const double fraction = e - k;
      m.indices[i] = k;
      m.weights[i] =
          static_cast<std::uint8_t>(fraction > 0 ? static_cast<int>(fraction * 255.0 + 0.5) : 0);
    }
  }
  return m;
}

// Windows whose positions are exact in binary fractions (origin 0, steps such as 2 or
// 0.75), which the builders compute in fixed point, and windows whose positions round.
TEST(Gray8Tables, NearestAndBilinearFollowTheirRulesOverManyWindows) {
  constexpr std::uint64_t kUnit = 5;
  int checked = 0;
  for (std::uint32_t length : {2u, 3u, 8u, 64u, 4000u})
    for (std::uint32_t count : {1u, 2u, 4u, 7u, 32u, 1600u})
      for (double origin : test::kSampleOrigins)
        for (double step : test::kSampleSteps)
          for (double anyStep : {step, double(length) / count})
            for (int mode : {ZM_MODE_NEAREST, ZM_MODE_BILINEAR}) {
              const Columns c = BuildColumns(count, length, origin, anyStep, mode);
              const Model wantColumns = ModelAxis(count, length, origin, anyStep, mode, false);
              ASSERT_EQ(c.indices, wantColumns.indices)
                  << "mode " << mode << " origin " << origin << " step " << anyStep << " count "
                  << count << " source " << length;
              ASSERT_EQ(c.weights, wantColumns.weights);
              ASSERT_EQ(c.bounds.leadCount, wantColumns.bounds.leadCount);
              ASSERT_EQ(c.bounds.trailStart, wantColumns.bounds.trailStart);

              const Rows r = BuildRows(count, length, kUnit, origin, anyStep, mode);
              const Model wantRows = ModelAxis(count, length, origin, anyStep, mode, true);
              Offsets offsets(count);
              for (std::uint32_t j = 0; j < count; ++j) offsets[j] = wantRows.indices[j] * kUnit;
              ASSERT_EQ(r.offsets, offsets)
                  << "rows, mode " << mode << " origin " << origin << " step " << anyStep;
              if (mode != ZM_MODE_NEAREST) {
                U32s entries(count);
                for (std::uint32_t j = 0; j < count; ++j)
                  entries[j] = wantRows.weights[j] * 0x01010101u;
                ASSERT_EQ(r.entries, entries);
              }
              ASSERT_EQ(r.bounds.leadCount, wantRows.bounds.leadCount);
              ASSERT_EQ(r.bounds.trailStart, wantRows.bounds.trailStart);
              ++checked;
            }
  EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace viru
