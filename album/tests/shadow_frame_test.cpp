// The thumbnail's shadow frame, pixel by pixel on small canvases: tile steps that
// overrun the strip or end exactly at it, missing and empty tiles, the four ends.
#include <gtest/gtest.h>

#include <initializer_list>

#include "fixtures.h"
#include "image.h"
#include "picture/shadow_frame.h"

namespace {

using album::DecorationBitmaps;

constexpr RaColor kA = 0x0000FF, kB = 0x00FF00, kC = 0xFF0000;  // Horizon columns
constexpr RaColor kD = 0x00FFFF, kE = 0xFF00FF, kF = 0xFFFF00;  // Vert rows
constexpr RaColor kLeftBottom = 0x111111, kRightBottom = 0x222222;
constexpr RaColor kRightBottomUp = 0x333333, kRightTop = 0x444444;
constexpr RaColor kThumb = 0x808080, kWhite = 0xFFFFFF, kBlack = 0;

// A tile whose columns (horizontal) or rows carry the colours in turn.
RaImagePtr Stripes(bool horizontal, std::initializer_list<RaColor> colours) {
  const int n = static_cast<int>(colours.size());
  RaImagePtr tile(RA_DibNew(horizontal ? n : 5, horizontal ? 5 : n, 0, 0, 24));
  int at = 0;
  for (RaColor c : colours) {
    RaImagePtr line(RA_DibNew(horizontal ? 1 : 5, horizontal ? 5 : 1, c, 0, 24));
    RA_DibCombine(tile.get(), line.get(), horizontal ? at : 0, horizontal ? 0 : at);
    ++at;
  }
  return tile;
}

DecorationBitmaps MakeDecorations() {
  DecorationBitmaps d;
  d.horizon = Stripes(true, {kA, kB, kC});
  d.vert = Stripes(false, {kD, kE, kF});
  d.leftBottom.reset(RA_DibNew(1, 1, kLeftBottom, 0, 24));
  d.rightBottom.reset(RA_DibNew(1, 1, kRightBottom, 0, 24));
  d.rightBottomUp.reset(RA_DibNew(1, 1, kRightBottomUp, 0, 24));
  d.rightTop.reset(RA_DibNew(1, 1, kRightTop, 0, 24));
  return d;
}

class ShadowFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = RA_LiveImageCount(); }
  void TearDown() override { EXPECT_EQ(RA_LiveImageCount(), before_); }

  static RaColor At(const RaImagePtr& image, int x, int y) {
    return fixtures::PixelOf(image.get(), x, y);
  }

  // Checks the whole frame of a w x h thumbnail: margins, thumbnail, strips, ends.
  static void ExpectFrame(const RaImagePtr& frame, int w, int h, bool bottomTiled,
                          bool rightTiled) {
    int fw = 0, fh = 0;
    RA_DibGetSize(frame.get(), &fw, &fh);
    ASSERT_EQ(fw, w + 10);
    ASSERT_EQ(fh, h + 10);
    const RaColor across[] = {kA, kB, kC}, down[] = {kD, kE, kF};
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x) {
        RaColor want = kWhite;
        if (x >= 5 && x < w + 5 && y >= 5 && y < h + 5) want = kThumb;
        if (x >= 5 && x < w + 5 && y >= h + 5) want = bottomTiled ? across[(x - 5) % 3] : kBlack;
        if (x >= w + 5 && y >= 5 && y < h + 5) want = rightTiled ? down[(y - 5) % 3] : kBlack;
        if (x == 4 && y == h + 5) want = kLeftBottom;
        if (x == w + 3 && y == h + 5) want = kRightBottom;
        if (x == w + 5 && y == h + 2) want = kRightBottomUp;
        if (x == w + 5 && y == 1) want = kRightTop;
        ASSERT_EQ(At(frame, x, y), want) << "at " << x << "," << y << " of " << w << "x" << h;
      }
  }

 private:
  long before_ = 0;
};

TEST_F(ShadowFrameTest, TilesOverrunningAndEndingExactlyAtTheEdge) {
  const DecorationBitmaps decorations = MakeDecorations();
  // 7 wide: tiles at 0, 3 and a cut one at 6; 6 high: two whole tiles down.
  // 6 wide: the second tile ends exactly at the edge; 4 high: the last one is cut.
  for (auto [w, h] : {std::pair{7, 6}, {6, 4}, {9, 9}, {1, 1}, {2, 12}}) {
    RaImagePtr thumbnail(
        RA_DibNew(static_cast<uint16_t>(w), static_cast<uint16_t>(h), kThumb, 0, 24));
    const std::vector<uint8_t> before = thumbnail->bgr;
    RaImagePtr frame = album::MakeShadowFrame(thumbnail.get(), decorations);
    ASSERT_TRUE(frame);
    ExpectFrame(frame, w, h, true, true);
    EXPECT_EQ(thumbnail->bgr, before);
  }
}

TEST_F(ShadowFrameTest, MissingTilesLeaveTheirStripBlackAndMissingEndsAreLeftOut) {
  DecorationBitmaps decorations = MakeDecorations();
  decorations.horizon.reset();
  decorations.vert.reset();
  RaImagePtr thumbnail(RA_DibNew(8, 5, kThumb, 0, 24));
  RaImagePtr frame = album::MakeShadowFrame(thumbnail.get(), decorations);
  ASSERT_TRUE(frame);
  ExpectFrame(frame, 8, 5, false, false);

  DecorationBitmaps none;
  frame = album::MakeShadowFrame(thumbnail.get(), none);
  ASSERT_TRUE(frame);
  EXPECT_EQ(At(frame, 4, 10), kWhite);  // no left end
  EXPECT_EQ(At(frame, 5, 10), kBlack);  // bare bottom strip
  EXPECT_EQ(At(frame, 13, 1), kWhite);  // no upper end of the right strip
  EXPECT_EQ(At(frame, 13, 5), kBlack);
}

TEST_F(ShadowFrameTest, AnEmptyTileCountsAsMissing) {
  DecorationBitmaps decorations = MakeDecorations();
  // The layer never makes an image without pixels; one is forged here to show that
  // such a tile cannot stall the tiling.
  RaImage* empty = new RaImage;
  RaImagePtr saved = std::move(decorations.horizon);
  decorations.horizon.reset(empty);
  RaImagePtr thumbnail(RA_DibNew(8, 5, kThumb, 0, 24));
  RaImagePtr frame = album::MakeShadowFrame(thumbnail.get(), decorations);
  delete decorations.horizon.release();
  ASSERT_TRUE(frame);
  EXPECT_EQ(At(frame, 6, 12), kBlack);
  EXPECT_EQ(At(frame, 13, 6), kE);
}

TEST_F(ShadowFrameTest, NoThumbnailOrAnOversizedOneGivesNoFrame) {
  const DecorationBitmaps decorations = MakeDecorations();
  EXPECT_FALSE(album::MakeShadowFrame(nullptr, decorations));
  RaImagePtr wide(RA_DibNew(65530, 1, kThumb, 0, 24));
  EXPECT_FALSE(album::MakeShadowFrame(wide.get(), decorations));  // 65540 does not fit 16 bits
}

}  // namespace
