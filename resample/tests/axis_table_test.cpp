/*
 * Tests BuildAxisTable, which fills per-column source offsets, per-column entries and the axis
 * bounds for each sampling mode. Fixed worked examples cover modes 0 to 6, and a double-precision
 * model of the nearest and bilinear rules is checked over thousands of windows. Other cases check
 * unknown modes, an empty axis, the field-row bounds, degenerate origins and steps, NaN positions,
 * and offsets past 32 bits. Every call goes through Build, whose prefilled sentinels reveal any
 * output the builder leaves unwritten.
 */
#include "axis_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sample_windows.h"
#include "viru.h"

namespace viru {
namespace {

// The outputs of one BuildAxisTable call; offsets are in bytes, the source index times `unit`.
struct Table {
  std::vector<std::uint32_t> entries;
  std::vector<SrcOffset> offsets;
  AxisBounds bounds{};
};

// Prefills entries with 0xDEADBEEF, offsets with 0xDEAD and the bounds with 0xAAAA, 0xBBBB and
// {0xCCCC, 0xDDDD}, so that a field the builder skips keeps a recognisable value.
Table Build(std::uint32_t count, std::uint32_t srcLength, std::uint64_t unit, double origin,
            double step, int mode) {
  Table t{std::vector<std::uint32_t>(count, 0xDEADBEEF),
          std::vector<SrcOffset>(count, 0xDEAD),
          {0xAAAA, 0xBBBB, {0xCCCC, 0xDDDD}}};
  BuildAxisTable(count, srcLength, t.entries.data(), t.offsets.data(), unit, origin, step,
                 &t.bounds, mode);
  return t;
}

// Repeats one weight byte in all four bytes, e.g. R(0x60) = 0x60606060.
constexpr std::uint32_t R(std::uint32_t w) { return w * 0x01010101u; }

struct Golden {
  const char* name;
  int mode;
  std::uint32_t count, srcLength;
  std::uint64_t unit;
  double origin, step;
  std::vector<SrcOffset> offsets;
  std::vector<std::uint32_t> entries;  // empty: not checked (mode 0 writes none)
  std::uint32_t leadCount, trailStart;

  // Makes gtest print the case's name rather than its raw bytes.
  friend void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }
};

class AxisTableGolden : public testing::TestWithParam<Golden> {};

// The field-row ends (fieldRowsEnd) are not compared here;
// FieldRowsEndWhereTheirSourceRowLeavesTheSource checks them.
TEST_P(AxisTableGolden, MatchesWorkedExample) {
  const Golden& g = GetParam();
  const Table t = Build(g.count, g.srcLength, g.unit, g.origin, g.step, g.mode);
  EXPECT_EQ(t.offsets, g.offsets);
  if (!g.entries.empty()) {
    EXPECT_EQ(t.entries, g.entries);
  }
  EXPECT_EQ(t.bounds.leadCount, g.leadCount);
  EXPECT_EQ(t.bounds.trailStart, g.trailStart);
}

// Traced with ModelTable for "Bilinear" (origin -1, step 0.75): x starts at (0.375 - 1) - 0.5 =
// -1.125, below -step, so column 0 leads with entry 0. Column 2 at 0.375 gets T(0.375 * 255 + 0.5)
// = 96 = 0x60. For "NearestLeading", the centres -1.7, -0.7, 0.3, 1.3 truncate to -1, 0, 0, 1, so
// only column 0 leads.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, AxisTableGolden,
    testing::Values(
        Golden{"NearestIdentity", 0, 4, 4, 1, 0, 1, {0, 1, 2, 3}, {}, 0, 3},
        Golden{"NearestCentreBetweenMinusOneAndZero", 0, 4, 8, 1, -1.2, 1, {0, 0, 1, 2}, {}, 0, 4},
        Golden{"NearestLeading", 0, 4, 8, 1, -2.2, 1, {0, 0, 0, 1}, {}, 1, 4},
        Golden{"Bilinear",
               1,
               8,
               4,
               1,
               -1,
               0.75,
               {0, 0, 0, 1, 1, 2, 3, 3},
               {0, 0, R(0x60), R(0x20), R(0xDF), R(0x9F), 0xFFFFFFFF, 0xFFFFFFFF},
               1,
               6},
        Golden{"BilinearBackground",
               2,
               8,
               4,
               1,
               -1,
               0.75,
               {0, 0, 0, 1, 1, 2, 3, 3},
               {0, R(0x80), R(0x60), R(0x20), R(0xDF), R(0x9F), R(0x7F), 0},
               2,
               6},
        Golden{"BoxEndsAtSourceEnd", 3, 4, 8, 1, 0, 2, {0, 2, 4, 6}, {2, 2, 2, 2}, 0, 3},
        Golden{"BoxBgEndsAtSourceEnd", 4, 4, 8, 1, 0, 2, {0, 2, 4, 6}, {2, 2, 2, 2}, 0, 3},
        Golden{"BoxBgLeadingEdge", 4, 3, 8, 1, -1.5, 3, {0, 1, 4}, {(127u << 16) | 1, 3, 3}, 1, 3},
        Golden{"BoxBgHalfPixelOutside", 4, 2, 8, 1, -1.5, 2, {0, 0}, {0x00FF0000, 2}, 1, 2},
        Golden{"BoxBgTrailingEdge",
               4,
               3,
               8,
               1,
               6.5,
               2.5,
               {6, 7, 7},
               {(101u << 16) | 2, 0x00FF0000, 0x00FF0000},
               0,
               0},
        Golden{"BoxCoversWholeSource", 3, 1, 2, 1, -1.5, 5, {0}, {2}, 1, 1},
        Golden{"Fields",
               5,
               6,
               8,
               10,
               0,
               1.5,
               {0, 10, 20, 30, 60, 70},
               {R(0x40), R(0x40), R(0xBF), R(0xBF), R(0x2B), R(0x2B)},
               0,
               4},
        // Mode 6: boxes wholly and partly before the source, signed interior values
        // (((a + p) - k) * 255) / (step * 6) with a = -0.75, and the three trailing kinds.
        Golden{"BoxCentredEdges",
               6,
               8,
               6,
               1,
               -2.75,
               1.5,
               {0, 0, 0, 1, 3, 4, 5, 5},
               {0x00FF0000, (212u << 16) + 1, 0xFFFFFFF2, 0, 0xFFFFFFF2, (42u << 16) + 2,
                0x00FF0000, 0x00FF0000},
               2,
               5},
        Golden{"BoxCentredTrailingInsideAndBeyond",
               6,
               4,
               8,
               1,
               3,
               1.5,
               {3, 4, 6, 7},
               {0xFFFFFFEB, 0xFFFFFFF9, 2, (169u << 16) + 1},
               0,
               2}),
    [](const testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

// Modes outside 0 to 6 must write nothing, not even the bounds, so every sentinel from Build must
// survive.
TEST(AxisTable, UnknownModeLeavesEverythingAsItWas) {
  for (int mode : {-1, 7, 100}) {
    const Table t = Build(4, 8, 3, 0, 1, mode);
    EXPECT_EQ(t.entries, std::vector<std::uint32_t>(4, 0xDEADBEEF));
    EXPECT_EQ(t.offsets, std::vector<SrcOffset>(4, 0xDEAD));
    EXPECT_EQ(t.bounds.leadCount, 0xAAAAu);
    EXPECT_EQ(t.bounds.trailStart, 0xBBBBu);
  }
}

// With a count of 0 the vectors are empty, so the bounds (both 0) are all there is to check.
TEST(AxisTable, EmptyAxisOnlySetsBounds) {
  const Table t = Build(0, 8, 3, 0, 1, ZM_MODE_BILINEAR);
  EXPECT_EQ(t.bounds.leadCount, 0u);
  EXPECT_EQ(t.bounds.trailStart, 0u);
}

// The lone fifth row takes the same offset, 60, and weight, R(0x2B), that row 4 has in the six-row
// Fields example.
TEST(AxisTable, FieldsWithOddCountFillTheLastRowFromItsOwnPair) {
  const Table t = Build(5, 8, 10, 0, 1.5, ZM_MODE_FIELDS);
  EXPECT_EQ(t.offsets, (std::vector<SrcOffset>{0, 10, 20, 30, 60}));
  EXPECT_EQ(t.entries[4], R(0x2B));
  EXPECT_EQ(t.bounds.trailStart, 4u);
}

// Which field rows read a source row below the source: the source pair at or above the
// pair's position must have the row of the destination row's field (an odd source height
// gives the last pair an even row alone).
TEST(AxisTable, FieldRowsEndWhereTheirSourceRowLeavesTheSource) {
  struct Case {
    std::uint32_t count, srcLength;
    double origin, step;
    std::uint32_t evenEnd, oddEnd;
  };
  const Case cases[] = {
      {5, 8, 0, 1.5, 5, 5},     // positions 0.25, 1.75, 3.25: pairs 0, 1, 3 of 4
      {5, 8, 0, 1.6, 5, 5},     // the whole picture, odd count: the last at 3.5
      {4, 5, 0, 1.25, 4, 4},    // the whole picture, odd source: the last pair at 1.375
      {12, 4, 0, 0.5, 10, 11},  // pair 5 at 2.25 reads pair 2 of 2
      {12, 5, 0, 0.5, 12, 11},  // pair 2 of an odd source has its even row alone
      {6, 8, 10, 1, 0, 1},      // wholly below: every row from the first of its field
  };
  for (const Case& c : cases) {
    // With a unit of 10, each offset is the source row times 10.
    const Table t = Build(c.count, c.srcLength, 10, c.origin, c.step, ZM_MODE_FIELDS);
    EXPECT_EQ(t.bounds.fieldRowsEnd[0], c.evenEnd) << c.count << " rows from " << c.srcLength;
    EXPECT_EQ(t.bounds.fieldRowsEnd[1], c.oddEnd) << c.count << " rows from " << c.srcLength;
  }
}

// Origin -40 puts all three rows before the source: leadCount must equal the count and not pass
// it, and the odd last row still reads row 0.
TEST(AxisTable, FieldsWithOddCountLeadingLastRowKeepsBoundsInsideTheAxis) {
  const Table t = Build(3, 8, 10, -40, 1, ZM_MODE_FIELDS);
  EXPECT_EQ(t.bounds.leadCount, 3u);
  EXPECT_EQ(t.offsets[2], 0u);
}

// The box is 8 pixels wide over a 4-pixel source starting at -2. Its size in the low 16 bits is
// clipped to 4, and the high 16 bits hold the value shown.
TEST(AxisTable, BoxBgLeadingBoxWiderThanTheSourceKeepsItsSizeInTheLowBits) {
  const Table t = Build(1, 4, 1, -2, 8, ZM_MODE_BOX_BG);
  EXPECT_EQ(t.entries[0] & 0xFFFF, 4u);
  EXPECT_EQ(t.entries[0] >> 16, 255u - 191u);  // 255 - T(31.875 * 6 + 0.5)
}

// Degenerate windows: whatever the origin and step, every offset stays inside the
// source and the bounds inside the axis.
TEST(AxisTable, DegenerateWindowsStayInsideTheSource) {
  // Every mode meets each pair of NaN, infinities, signed zero, huge and negative values. Offsets
  // must stay below kLength * kUnit bytes, and a box's first pixel plus its width (the low 16
  // bits) must not pass the source end.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {nan, inf, -inf, 0.0, -0.0, 1e300, -1e300, 3e9, -3e9, -1.0};
  constexpr std::uint32_t kCount = 7, kLength = 5, kUnit = 3;
  for (int mode = 0; mode <= 6; ++mode)
    for (double origin : values)
      for (double step : values) {
        const Table t = Build(kCount, kLength, kUnit, origin, step, mode);
        for (std::uint32_t i = 0; i < kCount; ++i) {
          EXPECT_LT(t.offsets[i], SrcOffset{kLength} * kUnit)
              << "mode " << mode << " origin " << origin << " step " << step << " i " << i;
          if (mode == ZM_MODE_BOX || mode == ZM_MODE_BOX_BG) {
            EXPECT_LE(t.offsets[i] / kUnit + (t.entries[i] & 0xFFFF), kLength);
          }
        }
        EXPECT_LE(t.bounds.leadCount, kCount);
        EXPECT_LE(t.bounds.trailStart, kCount);
      }
}

// Mode 6 is left out; in modes 0 to 5 a NaN origin makes every column leading, so leadCount equals
// the count of 4.
TEST(AxisTable, NanPositionsLieBeforeTheSource) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int mode : {0, 1, 2, 3, 4, 5}) {
    const Table t = Build(4, 8, 3, nan, 1.0, mode);
    EXPECT_EQ(t.bounds.leadCount, 4u) << "mode " << mode;
    // Field pairs read the first two source rows; every other mode the first pixel.
    const std::vector<SrcOffset> first =
        mode == ZM_MODE_FIELDS ? std::vector<SrcOffset>{0, 3, 0, 3} : std::vector<SrcOffset>(4, 0);
    EXPECT_EQ(t.offsets, first) << "mode " << mode;
  }
}

// The nearest and bilinear rules of the tables, position by position in doubles as
// the builder accumulates them, for finite positive steps.
Table ModelTable(std::uint32_t count, std::uint32_t srcLength, std::uint64_t unit, double origin,
                 double step, int mode) {
  // With no leading or trailing column the bounds stay (0, count); lead only raises leadCount and
  // trail only lowers trailStart, so they end as one past the last leading column and the first
  // trailing one.
  Table t{std::vector<std::uint32_t>(count, 0xDEADBEEF),
          std::vector<SrcOffset>(count, 0xDEAD),
          {0, count, {count, count}}};
  const auto lead = [&](std::uint32_t i) {
    t.bounds.leadCount = std::max(t.bounds.leadCount, i + 1);
  };
  const auto trail = [&](std::uint32_t i) {
    t.bounds.trailStart = std::min(t.bounds.trailStart, i);
  };
  // Adds 1e-9 before truncating toward zero. A position a hair below an integer from accumulated
  // rounding still gives that integer, and positions in (-1, 0) give 0, not -1.
  const auto index = [](double x) { return static_cast<std::int64_t>(x + 1e-9); };
  // Truncates an already scaled and rounded weight and repeats it in every byte.
  const auto w = [](double x) {
    return R(static_cast<std::uint32_t>(static_cast<std::int64_t>(x)));
  };
  const std::int64_t last = std::int64_t{srcLength} - 1;
  const double lastPos = static_cast<double>(last);
  // Nearest samples at each destination pixel's centre. The interpolating modes subtract a further
  // half pixel, so a whole position k lands exactly on source pixel k with weight 0.
  double x = mode == ZM_MODE_NEAREST ? (step * 0.5) + origin : ((step * 0.5) + origin) - 0.5;
  for (std::uint32_t i = 0; i < count; ++i, x += step) {
    std::int64_t k = 0;
    std::uint32_t entry = 0;
    if (mode == ZM_MODE_NEAREST) {
      k = index(x);
      if (k < 0) lead(i), k = 0;
      else if (k >= last) trail(i), k = last;
      t.offsets[i] = static_cast<SrcOffset>(k) * unit;
      continue;
    }
    const bool bg = mode == ZM_MODE_BILINEAR_BG;
    // More than one step before the source: leading, pixel 0, entry 0. More than one step past the
    // last pixel: trailing, with entry 0 in the background mode and all ones otherwise.
    if (x < -step) {
      lead(i);
    } else if (x > lastPos + step) {
      trail(i), k = last, entry = bg ? 0 : 0xFFFFFFFFu;
    } else if (bg && x < 0) {
      lead(i), entry = w((((x + step) / step) * 255.0) + 0.5);
    } else if (k = index(x); k < 0) {
      lead(i), k = 0;
    } else if (k >= last) {
      trail(i), k = last;
      entry = bg ? R(255u - static_cast<std::uint32_t>((((x - lastPos) / step) * 255.0) + 0.5))
                 : 0xFFFFFFFFu;
    } else {
      // A negative d can only come from x in (-1, 0) truncated to pixel 0, which is given weight
      // 0.
      const double d = x - static_cast<double>(k);
      entry = d <= 0 ? 0 : w((d * 255.0) + 0.5);
    }
    t.offsets[i] = static_cast<SrcOffset>(k) * unit;
    t.entries[i] = entry;
  }
  return t;
}

// Windows whose positions are exact in binary fractions (origin 0, steps such as 2 or
// 0.75) and windows whose positions round, against the rules above.
TEST(AxisTable, NearestAndBilinearFollowTheirRulesOverManyWindows) {
  int checked = 0;
  for (std::uint32_t srcLength : {2u, 3u, 8u, 64u, 4000u})
    for (std::uint32_t count : {1u, 2u, 4u, 7u, 32u, 1600u})
      for (double origin : test::kSampleOrigins)
        for (double step : test::kSampleSteps)
          for (double anyStep : {step, double(srcLength) / count})
            for (int mode : {ZM_MODE_NEAREST, ZM_MODE_BILINEAR, ZM_MODE_BILINEAR_BG}) {
              // Unit 3 stands for 3-byte pixels, so got and want offsets differ by whole pixels
              // only in multiples of 3.
              const Table got = Build(count, srcLength, 3, origin, anyStep, mode);
              Table want = ModelTable(count, srcLength, 3, origin, anyStep, mode);
              ASSERT_EQ(got.offsets, want.offsets)
                  << "mode " << mode << " origin " << origin << " step " << anyStep << " count "
                  << count << " source " << srcLength;
              ASSERT_EQ(got.entries, want.entries)
                  << "mode " << mode << " origin " << origin << " step " << anyStep << " count "
                  << count << " source " << srcLength;
              ASSERT_EQ(got.bounds.leadCount, want.bounds.leadCount);
              ASSERT_EQ(got.bounds.trailStart, want.bounds.trailStart);
              ++checked;
            }
  // Guards against the loops silently checking too few windows.
  EXPECT_GT(checked, 10000);
}

TEST(AxisTable, OffsetsBeyondFourGigabytesDoNotWrap) {
  // A row table of a tall picture with a wide stride: 70000 rows of 70000 bytes.
  const Table t = Build(2, 70000, 70000, 69998, 1, ZM_MODE_NEAREST);
  // 69999 * 70000 is about 4.9e9, beyond 32 bits. The second position, 69999.5, passes the last
  // row and clamps to it, so its offset must be computed in 64 bits.
  EXPECT_EQ(t.offsets[1], SrcOffset{69999} * 70000);
}

}  // namespace
}  // namespace viru
