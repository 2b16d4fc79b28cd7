// The split of the destination into regions (columns) and bands (rows) of the 24-bit pair, as a
// table worked out by hand from where each destination falls on the source: the left region and top
// band run up to the last destination before the source, the trailing ones start at the
// first destination at or past its last pixel. The per-pixel models take the split as
// given, so this is the check of how the driver derives it.
#include "driver_frame.h"

#include <gtest/gtest.h>

#include "viru.h"

namespace viru {
namespace {

struct Split {
  std::uint32_t leftWidth, rightStart, rightWidth, middleWidth;
  std::uint32_t topHeight, bottomStart, bottomBandStart;
  bool operator==(const Split&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Split& s) {
  return os << "left " << s.leftWidth << " right " << s.rightStart << "+" << s.rightWidth
            << " middle " << s.middleWidth << " top " << s.topHeight << " bottom " << s.bottomStart
            << " (band from " << s.bottomBandStart << ")";
}

// Nearest sampling puts destination i at origin + (i + 0.5) * step; a position p below 0
// truncates to a negative index only from p <= -1, and the trailing region starts where
// the index reaches the last source pixel. Both axes get the same window, so columns and
// rows split alike.
struct Case {
  const char* what;
  std::uint32_t dst, src;
  double origin, step;
  Split expected;
};

TEST(DriverFrame, BandSplitsOfWorkedWindows) {
  const Case cases[] = {
      // p = -1.5 -0.5 0.5 ... 5.5 over 4 pixels: one before, from p = 3.5 on trailing.
      {"overhang on both sides", 8, 4, -2.0, 1.0, {1, 5, 3, 4, 1, 5, 5}},
      // p = 1 3 5 7 over 8 pixels: only the last reaches pixel 7.
      {"inside, last reaches the edge", 4, 8, 0.0, 2.0, {0, 3, 1, 3, 0, 3, 3}},
      // p = 0.5 .. 3.5 over 100 pixels: no trailing destination, so the last column lies
      // inside the source and is the centre region's; the right region is empty.
      {"inside, edge never reached", 4, 100, 0.0, 1.0, {0, 4, 0, 4, 0, 4, 4}},
      // Every destination before the source: the left region is everything and the right
      // one still holds the last column; no middle.
      {"all before the source", 4, 4, -100.0, 1.0, {4, 3, 1, 0, 4, 4, 4}},
      // Every destination past the source: all right region, all bottom band.
      {"all past the source", 4, 4, 100.0, 1.0, {0, 0, 4, 0, 0, 0, 0}},
      // A negative step walks backward: p = 3.5 2.5 ... -3.5 over 4 pixels; the first
      // is trailing and the last three lie before the source, so the bands cross.
      {"backward step", 8, 4, 4.0, -1.0, {8, 7, 1, 0, 8, 0, 8}},
      // One destination inside the source: the centre region's, like any inner column.
      {"single destination inside", 1, 4, 0.0, 1.0, {0, 1, 0, 1, 0, 1, 1}},
      // One destination at the source's last pixel: the right region's.
      {"single destination at the edge", 1, 4, 3.0, 1.0, {0, 0, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    static const unsigned char kBlack[4] = {};
    ResizeRequest r{};
    r.dstWidth = r.dstHeight = c.dst;
    r.srcWidth = r.srcHeight = c.src;
    r.srcStride = 3 * std::size_t{c.src};
    r.dstFormat = r.srcFormat = ZM_FMT_RGB24;
    r.srcX = r.srcY = c.origin;
    r.stepX = r.stepY = c.step;
    r.mode = ZM_MODE_NEAREST;
    r.background = kBlack;
    DriverFrame frame;
    ASSERT_TRUE(frame.Build(r, 3, &RightStartRaisedThenLast)) << c.what;
    const FrameLayout& job = frame.layout;
    const Split actual{job.leftWidth, job.rightStart,  job.rightWidth,         job.middleWidth,
                       job.topHeight, job.bottomStart, frame.bottomBandStart()};
    EXPECT_EQ(actual, c.expected) << c.what;
  }
}

// Every rule but the trailing one keeps the last column in the right region unless it lies
// inside the source (no trailing column, some column at or past the source's start).
TEST(DriverFrame, RightStartRules) {
  struct RuleCase {
    const char* what;
    std::uint32_t leftWidth, trailStart, dstWidth;
    std::uint32_t raisedThenLast, raised, last, trailing;
  };
  const RuleCase cases[] = {
      {"last column inside the source", 2, 8, 8, 8, 8, 8, 8},
      {"every column inside the source", 0, 8, 8, 8, 8, 8, 8},
      {"last column reaches the edge", 2, 7, 8, 7, 7, 7, 7},
      {"trailing columns", 2, 5, 8, 5, 5, 5, 5},
      {"every column before the source", 8, 8, 8, 7, 8, 7, 8},
      {"bands crossed by a backward step", 8, 0, 8, 7, 8, 0, 0},
      {"left region past the trail start", 6, 4, 8, 6, 6, 4, 4},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(RightStartRaisedThenLast(c.leftWidth, c.trailStart, c.dstWidth), c.raisedThenLast)
        << c.what;
    EXPECT_EQ(RightStartRaised(c.leftWidth, c.trailStart, c.dstWidth), c.raised) << c.what;
    EXPECT_EQ(RightStartLast(c.leftWidth, c.trailStart, c.dstWidth), c.last) << c.what;
    EXPECT_EQ(RightStartTrailing(c.leftWidth, c.trailStart, c.dstWidth), c.trailing) << c.what;
  }
}

}  // namespace
}  // namespace viru
