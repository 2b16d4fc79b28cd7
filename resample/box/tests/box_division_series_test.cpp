// The division series of every box size, against a model built from the binary
// expansion of the reciprocal, over every sum a box can produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "box_reference.h"
#include "division_series.h"

namespace viru {
namespace {

using test::ModelDivide;
using test::ModelDivisionSeries;
using test::ModelSeries;

// Pairs each series set with the flag that ModelDivisionSeries takes for it and a name for failure
// traces, so every test can cover both sets with one loop.
struct SetCase {
  DivisionSeriesSet set;
  bool withTwelveBySixteen;
  const char* name;
};

constexpr SetCase kSets[] = {
    {DivisionSeriesSet::kWithTwelveBySixteenTerm, true, "with 12x16 term"},
    {DivisionSeriesSet::kWithoutTwelveBySixteenTerm, false, "without 12x16 term"},
};

// Maps the runtime set to its compile-time table. Entries are read as [h][w], height first, and
// every caller here passes h and w in 1..16.
const BoxDivisionSeriesTable& TableOf(DivisionSeriesSet set) {
  return set == DivisionSeriesSet::kWithTwelveBySixteenTerm
             ? kBoxDivisionSeries<DivisionSeriesSet::kWithTwelveBySixteenTerm>
             : kBoxDivisionSeries<DivisionSeriesSet::kWithoutTwelveBySixteenTerm>;
}

// Only the first termCount shifts are live. Slicing there keeps whatever the array holds beyond
// them out of every comparison with the model or a listed row.
std::vector<int> TermsOf(const BoxDivisionSeries& series) {
  return {series.termShifts.begin(), series.termShifts.begin() + series.termCount};
}

// This is also true for 0, but every area tested here is at least 1.
bool IsPowerOfTwo(int n) { return (n & (n - 1)) == 0; }

// The kernels' division of every box of a set, as one function per box: all four lanes
// carry the sum, and each must give the same quotient.
using Divider = int (*)(std::uint16_t sum);

// DivideByBoxArea takes its series as a template argument, so each box needs its own
// instantiation. kBox packs the box as (h - 1) * 16 + (w - 1): kBox 2 gives h 1, w 3, and kBox 191
// gives h 12, w 16.
template <DivisionSeriesSet kSet, std::size_t kBox>
int DivideAllLanes(std::uint16_t sum) {
  constexpr int kHeight = kBox / 16 + 1, kWidth = kBox % 16 + 1;
  const BoxLanes q =
      DivideByBoxArea<kBoxDivisionSeries<kSet>[kHeight][kWidth]>(BoxLanes{sum, sum, sum, sum});
  // -1 cannot equal any quotient the model or a mean gives, so lanes that disagree fail every
  // comparison the callers make.
  return q[0] == q[1] && q[1] == q[2] && q[2] == q[3] ? q[0] : -1;
}

template <DivisionSeriesSet kSet, std::size_t... kBoxes>
constexpr std::array<Divider, 256> MakeDividers(std::index_sequence<kBoxes...>) {
  // The pack expands to 256 pointers in kBox order, one for each box from 1 x 1 to 16 x 16, so
  // entry k divides for the box that kBox k decodes to.
  return {&DivideAllLanes<kSet, kBoxes>...};
}

template <DivisionSeriesSet kSet>
constexpr auto kDividers = MakeDividers<kSet>(std::make_index_sequence<256>());

// This is the runtime entry to the dividers. It picks the set's array and encodes h and w the same
// way DivideAllLanes decodes them.
int Divide(DivisionSeriesSet set, int h, int w, int sum) {
  const auto& dividers = set == DivisionSeriesSet::kWithTwelveBySixteenTerm
                             ? kDividers<DivisionSeriesSet::kWithTwelveBySixteenTerm>
                             : kDividers<DivisionSeriesSet::kWithoutTwelveBySixteenTerm>;
  // The largest sum tested, 255 * 256 = 65280, fits the 16-bit cast, so no sum is truncated.
  return dividers[(h - 1) * 16 + (w - 1)](static_cast<std::uint16_t>(sum));
}

// Checks each table entry, field by field, against the model built for the same h, w and set.
TEST(BoxDivisionSeries, TablesMatchTheModelForEveryBox) {
  for (const SetCase& set : kSets) {
    for (int h = 1; h <= 16; ++h) {
      for (int w = 1; w <= 16; ++w) {
        SCOPED_TRACE(std::string(set.name) + " box " + std::to_string(h) + "x" + std::to_string(w));
        const BoxDivisionSeries& series = TableOf(set.set)[h][w];
        const ModelSeries model = ModelDivisionSeries(h, w, set.withTwelveBySixteen);
        EXPECT_EQ(series.preShift, model.preShift);
        EXPECT_EQ(TermsOf(series), model.terms);
        EXPECT_EQ(series.finalShift, model.finalShift);
      }
    }
  }
}

// Checks the kernel quotient for each sum a box can produce, 0 to 255 * n, against the model, and
// also bounds it against the floor mean.
TEST(BoxDivisionSeries, EverySumOfEveryBoxMatchesTheModelWithinBounds) {
  for (const SetCase& set : kSets) {
    for (int h = 1; h <= 16; ++h) {
      for (int w = 1; w <= 16; ++w) {
        const int n = h * w;
        const ModelSeries model = ModelDivisionSeries(h, w, set.withTwelveBySixteen);
        // Power-of-two areas must be exact, 169 and 225 may fall two short of the mean, and every
        // other area may fall one short.
        const int allowedShortfall = IsPowerOfTwo(n) ? 0 : (n == 169 || n == 225) ? 2 : 1;
        int failures = 0;
        // The loop stops once a box has three failures, which keeps one broken series from
        // reporting every one of its thousands of sums.
        for (int sum = 0; sum <= 255 * n && failures < 3; ++sum) {
          int accumulated = 0;
          const int expected = ModelDivide(sum, model, &accumulated);
          const int got = Divide(set.set, h, w, sum);
          const int mean = sum / n;
          // The quotient must never exceed the floor mean. For areas that are not powers of two,
          // the model's accumulated value must also stay below 2^15.
          const bool ok = got == expected && got <= mean && mean - got <= allowedShortfall &&
                          (IsPowerOfTwo(n) || accumulated < (1 << 15));
          if (!ok) {
            ++failures;
            ADD_FAILURE() << set.name << " box " << h << "x" << w << " sum " << sum << ": got "
                          << got << ", model " << expected << ", mean " << mean << ", accumulated "
                          << accumulated;
          }
        }
      }
    }
  }
}

// largestShortfall is the largest floor mean minus quotient over every reachable sum of the box.
struct SeriesRow {
  int h, w;
  int preShift;
  std::vector<int> terms;
  int finalShift;
  int largestShortfall;
};

// Pins the series and the measured worst shortfall of selected boxes in the set with the 12 x 16
// term. Transposed pairs such as 1 x 3 and 3 x 1 share a series, while 12 x 16 differs from 16 x
// 12 by term 8 and 14 x 8 from 8 x 14 by term 9.
TEST(BoxDivisionSeries, TellingAreas) {
  const SeriesRow rows[] = {
      {1, 3, 0, {0, 2, 4, 6, 8, 10, 12}, 2, 1},
      {3, 1, 0, {0, 2, 4, 6, 8, 10, 12}, 2, 1},
      {1, 5, 0, {0, 1, 4, 5, 8, 9, 12}, 3, 1},
      {1, 7, 0, {0, 3, 6, 9, 12}, 3, 1},
      {3, 3, 0, {0, 1, 2, 6, 7, 8}, 4, 1},
      {11, 1, 0, {0, 2, 3, 4, 6, 10}, 4, 1},
      {3, 9, 0, {0, 3, 5, 6, 7, 8, 10}, 5, 1},
      {11, 3, 0, {0, 1, 2, 3, 4}, 6, 1},
      {5, 7, 0, {0, 1, 2, 4, 6}, 6, 1},
      {13, 3, 0, {0, 1, 3, 6}, 6, 1},
      {4, 14, 0, {0, 3, 6, 9}, 6, 1},
      {9, 7, 0, {0, 6}, 6, 1},
      {10, 7, 0, {0, 1, 2, 4, 6}, 7, 1},
      {7, 16, 0, {0, 3, 6}, 7, 1},
      {8, 14, 0, {0, 3, 6}, 7, 1},
      {16, 7, 0, {0, 3, 6}, 7, 1},
      {14, 8, 0, {0, 3, 6, 9}, 7, 1},
      {14, 9, 0, {0, 6}, 7, 1},
      {13, 10, 1, {0, 1, 2, 3, 4, 5}, 7, 1},
      {9, 15, 1, {0, 1, 2, 3, 6}, 7, 1},
      {13, 13, 1, {0, 1, 7}, 7, 2},
      {16, 12, 1, {0, 2, 4, 6}, 7, 1},
      {12, 16, 1, {0, 2, 4, 6, 8}, 7, 1},
      {15, 15, 1, {0, 3, 7}, 7, 2},
      {15, 16, 1, {0, 4}, 7, 1},
      {16, 15, 1, {0, 4}, 7, 1},
      {1, 1, 0, {0}, 0, 0},
      {16, 16, 0, {0}, 8, 0},
      {8, 16, 0, {0}, 7, 0},
      {2, 2, 0, {0}, 2, 0},
  };
  const auto& table = kBoxDivisionSeries<DivisionSeriesSet::kWithTwelveBySixteenTerm>;
  for (const SeriesRow& row : rows) {
    SCOPED_TRACE("box " + std::to_string(row.h) + "x" + std::to_string(row.w));
    const BoxDivisionSeries& series = table[row.h][row.w];
    EXPECT_EQ(series.preShift, row.preShift);
    EXPECT_EQ(TermsOf(series), row.terms);
    EXPECT_EQ(series.finalShift, row.finalShift);
    const int n = row.h * row.w;
    int largest = 0;
    // The scan finds the worst gap between the floor mean and the kernel. It is 0 for the
    // power-of-two rows and 2 only for 13 x 13 and 15 x 15.
    for (int sum = 0; sum <= 255 * n; ++sum) {
      largest = std::max(largest, sum / n - Divide(DivisionSeriesSet::kWithTwelveBySixteenTerm,
                                                   row.h, row.w, sum));
    }
    EXPECT_EQ(largest, row.largestShortfall);
  }
  // Without the 12 x 16 term that box divides like 16 x 12.
  EXPECT_EQ(kBoxDivisionSeries<DivisionSeriesSet::kWithoutTwelveBySixteenTerm>[12][16],
            table[16][12]);
}

struct AreaSeries {
  int area;
  int preShift;
  std::vector<int> terms;
  int finalShift;
};

// The series of every area from 1 x 1 to 16 x 16 that is not a power of two, row by row
// as the units' documentation lists them. Every box of an area uses its area's row except
// the boxes that carry an extra term: 14 x 8 in both sets, 12 x 16 only in the set with
// the 12 x 16 term.
TEST(BoxDivisionSeries, EveryBoxUsesTheListedSeriesOfItsArea) {
  const AreaSeries listed[] = {
      {3, 0, {0, 2, 4, 6, 8, 10, 12}, 2},
      {5, 0, {0, 1, 4, 5, 8, 9, 12}, 3},
      {6, 0, {0, 2, 4, 6, 8, 10, 12}, 3},
      {7, 0, {0, 3, 6, 9, 12}, 3},
      {9, 0, {0, 1, 2, 6, 7, 8}, 4},
      {10, 0, {0, 1, 4, 5, 8, 9}, 4},
      {11, 0, {0, 2, 3, 4, 6, 10}, 4},
      {12, 0, {0, 2, 4, 6, 8, 10}, 4},
      {13, 0, {0, 3, 4, 5, 7, 8}, 4},
      {14, 0, {0, 3, 6, 9}, 4},
      {15, 0, {0, 4, 8}, 4},
      {18, 0, {0, 1, 2, 6, 7, 8}, 5},
      {20, 0, {0, 1, 4, 5, 8, 9}, 5},
      {21, 0, {0, 1, 6, 7}, 5},
      {22, 0, {0, 2, 3, 4, 6, 10}, 5},
      {24, 0, {0, 2, 4, 6, 8, 10}, 5},
      {25, 0, {0, 2, 6, 7, 8, 9}, 5},
      {26, 0, {0, 3, 4, 5, 7, 8}, 5},
      {27, 0, {0, 3, 5, 6, 7, 8, 10}, 5},
      {28, 0, {0, 3, 6, 9}, 5},
      {30, 0, {0, 4, 8}, 5},
      {33, 0, {0, 1, 2, 3, 4}, 6},
      {35, 0, {0, 1, 2, 4, 6}, 6},
      {36, 0, {0, 1, 2, 6, 7, 8}, 6},
      {39, 0, {0, 1, 3, 6}, 6},
      {40, 0, {0, 1, 4, 5, 8, 9}, 6},
      {42, 0, {0, 1, 6, 7}, 6},
      {44, 0, {0, 2, 3, 4, 6}, 6},
      {45, 0, {0, 2, 3, 5, 6}, 6},
      {48, 0, {0, 2, 4, 6, 8}, 6},
      {49, 0, {0, 2, 5, 6, 7}, 6},
      {50, 0, {0, 2, 6, 7, 8, 9}, 6},
      {52, 0, {0, 3, 4, 5, 7, 8}, 6},
      {54, 0, {0, 3, 5, 6, 7, 8}, 6},
      {55, 0, {0, 3, 5, 8, 9}, 6},
      {56, 0, {0, 3, 6, 9}, 6},
      {60, 0, {0, 4, 8}, 6},
      {63, 0, {0, 6}, 6},
      {65, 0, {0, 1, 2, 3, 4, 5}, 7},
      {66, 0, {0, 1, 2, 3, 4}, 7},
      {70, 0, {0, 1, 2, 4, 6}, 7},
      {72, 0, {0, 1, 2, 6, 7, 8}, 7},
      {75, 0, {0, 1, 3, 4, 6}, 7},
      {77, 0, {0, 1, 3, 5, 8}, 7},
      {78, 0, {0, 1, 3, 6}, 7},
      {80, 0, {0, 1, 4, 5, 8}, 7},
      {81, 0, {0, 1, 4, 6}, 7},
      {84, 0, {0, 1, 6, 7}, 7},
      {88, 0, {0, 2, 3, 4, 6}, 7},
      {90, 0, {0, 2, 3, 5, 6}, 7},
      {91, 0, {0, 2, 3, 5}, 7},
      {96, 0, {0, 2, 4, 6, 8}, 7},
      {98, 0, {0, 2, 5, 6, 7}, 7},
      {99, 0, {0, 2, 5, 7}, 7},
      {100, 0, {0, 2, 6, 7, 8}, 7},
      {104, 0, {0, 3, 4, 5, 7, 8}, 7},
      {105, 0, {0, 3, 4, 5}, 7},
      {108, 0, {0, 3, 5, 6, 7, 8}, 7},
      {110, 0, {0, 3, 5, 8}, 7},
      {112, 0, {0, 3, 6}, 7},
      {117, 0, {0, 4, 5}, 7},
      {120, 0, {0, 4, 8}, 7},
      {121, 0, {0, 5, 6, 7}, 7},
      {126, 0, {0, 6}, 7},
      {130, 1, {0, 1, 2, 3, 4, 5}, 7},
      {132, 1, {0, 1, 2, 3, 4}, 7},
      {135, 1, {0, 1, 2, 3, 6}, 7},
      {140, 1, {0, 1, 2, 4, 6}, 7},
      {143, 1, {0, 1, 2, 5, 7}, 7},
      {144, 1, {0, 1, 2, 6, 7}, 7},
      {150, 1, {0, 1, 3, 4, 6}, 7},
      {154, 1, {0, 1, 3, 5}, 7},
      {156, 1, {0, 1, 3, 6}, 7},
      {160, 1, {0, 1, 4, 5}, 7},
      {165, 1, {0, 1, 5, 6}, 7},
      {168, 1, {0, 1, 6, 7}, 7},
      {169, 1, {0, 1, 7}, 7},
      {176, 1, {0, 2, 3, 4, 6}, 7},
      {180, 1, {0, 2, 3, 5, 6}, 7},
      {182, 1, {0, 2, 3, 5}, 7},
      {192, 1, {0, 2, 4, 6}, 7},
      {195, 1, {0, 2, 4}, 7},
      {196, 1, {0, 2, 5, 6, 7}, 7},
      {208, 1, {0, 3, 4, 5, 7}, 7},
      {210, 1, {0, 3, 4, 5}, 7},
      {224, 1, {0, 3, 6}, 7},
      {225, 1, {0, 3, 7}, 7},
      {240, 1, {0, 4}, 7},
  };
  // Both sets are checked against the same listed rows; only the skipped extra boxes may differ
  // between them.
  for (const SetCase& set : kSets) {
    int rowsUsed = 0;
    for (const AreaSeries& row : listed) {
      bool used = false;
      for (int h = 1; h <= 16; ++h) {
        for (int w = 1; w <= 16; ++w) {
          // Each box of the row's area is checked. Area 112, for instance, is reached by 7 x 16, 8
          // x 14, 14 x 8 and 16 x 7.
          if (h * w != row.area) continue;
          // 14 x 8 differs from the 112 row by term 9 in both sets. 12 x 16 differs from the 192
          // row by term 8 only in the set with that term; in the other set it is checked against
          // the row like any box.
          const bool extra = (h == 14 && w == 8) || (h == 12 && w == 16 && set.withTwelveBySixteen);
          if (extra) continue;
          SCOPED_TRACE(std::string(set.name) + " box " + std::to_string(h) + "x" +
                       std::to_string(w));
          const BoxDivisionSeries& series = TableOf(set.set)[h][w];
          EXPECT_EQ(series.preShift, row.preShift);
          EXPECT_EQ(TermsOf(series), row.terms);
          EXPECT_EQ(series.finalShift, row.finalShift);
          used = true;
        }
      }
      rowsUsed += used;
    }
    // The list holds 88 rows, so this count proves that each listed area is used by at least one
    // box.
    EXPECT_EQ(rowsUsed, 88) << set.name;
    // The extra terms.
    EXPECT_EQ(TermsOf(TableOf(set.set)[14][8]), (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(TableOf(set.set)[14][8].finalShift, 7);
    // The 12 x 16 box keeps the 192 row's preShift 1 and finalShift 7 in both sets; only its terms
    // depend on the set.
    EXPECT_EQ(TermsOf(TableOf(set.set)[12][16]), set.withTwelveBySixteen
                                                     ? (std::vector<int>{0, 2, 4, 6, 8})
                                                     : (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(TableOf(set.set)[12][16].preShift, 1);
    EXPECT_EQ(TableOf(set.set)[12][16].finalShift, 7);
    // Power-of-two areas: one exact shift.
    for (int h = 1; h <= 16; ++h) {
      for (int w = 1; w <= 16; ++w) {
        // 1 << finalShift must equal the area; 8 x 16 = 128, for example, needs finalShift 7.
        // Together with the single term 0, the division is one exact shift.
        if (!IsPowerOfTwo(h * w)) continue;
        const BoxDivisionSeries& series = TableOf(set.set)[h][w];
        EXPECT_EQ(series.preShift, 0);
        EXPECT_EQ(TermsOf(series), std::vector<int>{0});
        EXPECT_EQ(1 << series.finalShift, h * w);
      }
    }
  }
}

struct WorkedSum {
  int h, w, sum;
  int withTerm, withoutTerm;  // results under the two series sets
};

// The sums sit near quotient boundaries. 578 over 12 x 16 is a mean of 3.01, which only the set
// with the 12 x 16 term reaches. 561 over 14 x 8 gives the exact 5, while 8 x 14, 7 x 16 and 16 x
// 7, of the same area, give 4.
TEST(BoxDivisionSeries, WorkedSums) {
  const WorkedSum cases[] = {
      {1, 3, 300, 99, 99},       {1, 5, 500, 99, 99},       {1, 3, 765, 254, 254},
      {3, 1, 6, 1, 1},           {1, 3, 3, 0, 0},           {1, 3, 31, 9, 9},
      {14, 8, 561, 5, 5},        {8, 14, 561, 4, 4},        {7, 16, 561, 4, 4},
      {16, 7, 561, 4, 4},        {12, 16, 578, 3, 2},       {16, 12, 578, 2, 2},
      {13, 13, 43095, 253, 253}, {15, 15, 57375, 253, 253}, {15, 16, 61200, 254, 254},
      {16, 16, 65280, 255, 255}, {16, 16, 32768, 128, 128}, {8, 16, 32640, 255, 255},
      {16, 8, 32640, 255, 255},  {3, 5, 3000, 199, 199},    {4, 4, 3200, 200, 200},
      {9, 15, 34425, 254, 254},  {1, 1, 77, 77, 77},        {2, 2, 101, 25, 25},
      {3, 3, 2295, 254, 254},
  };
  for (const WorkedSum& c : cases) {
    SCOPED_TRACE("box " + std::to_string(c.h) + "x" + std::to_string(c.w) + " sum " +
                 std::to_string(c.sum));
    EXPECT_EQ(Divide(DivisionSeriesSet::kWithTwelveBySixteenTerm, c.h, c.w, c.sum), c.withTerm);
    EXPECT_EQ(Divide(DivisionSeriesSet::kWithoutTwelveBySixteenTerm, c.h, c.w, c.sum),
              c.withoutTerm);
  }
}

// A flat box of value v comes out one level darker unless its area is a power of two;
// 13 x 13 and 15 x 15 go one further at high values.
TEST(BoxDivisionSeries, FlatBoxes) {
  for (const SetCase& set : kSets) {
    for (int h = 1; h <= 16; ++h) {
      for (int w = 1; w <= 16; ++w) {
        const int n = h * w;
        for (int v = 0; v <= 255; ++v) {
          // n * v is the sum of a box whose every byte is v, so its true mean is exactly v.
          int expected = v;
          if (!IsPowerOfTwo(n) && v > 0) {
            expected = v - 1;
            // For 13 x 13, v = 216 stays one below while 215 and everything from 217 up drop two,
            // so the boundary is not a single threshold.
            if (n == 169 && (v == 215 || v >= 217)) expected = v - 2;
            if (n == 225 && v >= 229) expected = v - 2;
          }
          ASSERT_EQ(Divide(set.set, h, w, n * v), expected)
              << set.name << " box " << h << "x" << w << " value " << v;
        }
      }
    }
  }
}

TEST(BoxDivisionSeries, LanesDivideIndependently) {
  constexpr auto kSeries = kBoxDivisionSeries<DivisionSeriesSet::kWithTwelveBySixteenTerm>[1][3];
  // The call divides four different sums at once. 765, 300 and 31 over 3 have floor means 255, 100
  // and 10, and each lane comes out one below on its own, while 0 stays 0.
  EXPECT_EQ(DivideByBoxArea<kSeries>(BoxLanes{765, 300, 0, 31}), (BoxLanes{254, 99, 0, 9}));
}

// A compile-time check that the 3 x 3 series holds six terms, as many as the listed area 9 row {0,
// 1, 2, 6, 7, 8}.
static_assert(kBoxDivisionSeries<DivisionSeriesSet::kWithTwelveBySixteenTerm>[3][3].termCount == 6);

}  // namespace
}  // namespace viru
