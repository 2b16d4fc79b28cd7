// The fitting rule of the picture box and the scaling rule of the thumbnail box,
// from tables of cases, including sizes whose 32-bit products would wrap.
#include <gtest/gtest.h>

#include "picture/geometry.h"

namespace {

using album::PictureBox;

struct RectCase {
  std::int32_t w, h;
  PictureBox box;
  RaRect want;
};

TEST(PictureRect, FitsCentresAndNeverEnlarges) {
  const PictureBox box{640, 480, false};
  const RectCase cases[] = {
      {4000, 3000, box, {0, 0, 640, 480}},    // equal products: exactly the box
      {3000, 4000, box, {140, 0, 500, 480}},  // taller than the box
      {300, 200, box, {170, 140, 470, 340}},  // fits: kept, centred
      {641, 100, box, {0, 190, 640, 289}},    // 640 x 99, truncated
      {640, 480, box, {0, 0, 640, 480}},
      {641, 481, box, {0, 0, 639, 480}},  // 639.7 wide, truncated
      {301, 201, {300, 200, false}, {0, 0, 299, 200}},
      {3, 2, {4, 4, false}, {0, 1, 3, 3}},                 // odd halves: right - left stays w
      {4000, 3000, {640, 480, true}, {0, 0, 4000, 3000}},  // keepOriginal
      {20, 20, {640, 480, true}, {0, 0, 20, 20}},
      // A side that would round to 0 is kept at 1.
      {1, 1000, box, {319, 0, 320, 480}},
      {1000, 1, box, {0, 239, 640, 240}},
      // 60000 x 45000 against a big box: 32-bit products would wrap.
      {60000, 45000, {65535, 40000, false}, {6101, 0, 59434, 40000}},
      {100000, 60000, {65535, 65535, false}, {0, 13107, 65535, 52428}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.w << "x" << c.h << " in " << c.box.width << "x" << c.box.height);
    const RaRect r = album::PictureRect(c.w, c.h, c.box);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
}

struct TurnCase {
  std::int32_t w, h, degrees;
  PictureBox box;
  std::int32_t wantW, wantH;
};

// The size a photo is fitted to before its turn: the whole turned photo fits the box.
TEST(FittedBeforeTurn, TheTurnedPhotoFitsTheBox) {
  const PictureBox box{640, 480, false};
  const TurnCase cases[] = {
      {1200, 900, 0, box, 640, 480},    // no turn: PictureRect's size
      {1200, 900, 180, box, 640, 480},  // a half turn keeps the shape
      {1200, 900, 90, box, 480, 360},   // turned 360 x 480
      {1200, 900, -90, box, 480, 360},
      {1200, 900, 450, box, 480, 360},
      {1200, 900, 45, box, 387, 290},  // bounding box 1485 x 1485 into 480 high
      {1200, 900, 15, box, 488, 366},
      {300, 200, 45, box, 300, 200},  // the turned photo fits: kept
      {300, 200, 90, box, 300, 200},
      {4000, 3000, 90, {640, 480, true}, 4000, 3000},  // keepOriginal
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " turned " << c.degrees);
    const auto [w, h] = album::FittedBeforeTurn(c.w, c.h, c.degrees, c.box);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
  }
}

struct ScaleCase {
  std::uint32_t w, h, bw, bh, wantW, wantH;
};

TEST(ScaleToFit, FillsOneSideAndKeepsTheAspect) {
  const ScaleCase cases[] = {
      {640, 480, 100, 100, 100, 75},
      {480, 640, 100, 100, 75, 100},
      {50, 50, 100, 80, 80, 80},  // enlarged
      {100, 100, 100, 100, 100, 100},
      {3, 2, 100, 100, 100, 66},    // rounded down
      {1000, 5, 100, 100, 100, 1},  // would be 0: kept at 1
      {5, 1000, 100, 100, 1, 100},
      // Products beyond 32 bits: 65535 * 65535 * ...
      {65535, 65535, 65535, 1, 1, 1},
      {4000000, 3000000, 640, 480, 640, 480},
      {0, 10, 100, 80, 100, 80},  // no size: the box
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " into " << c.bw << "x" << c.bh);
    std::uint32_t w = 0, h = 0;
    album::ScaleToFit(c.w, c.h, c.bw, c.bh, &w, &h);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
  }
}

}  // namespace
