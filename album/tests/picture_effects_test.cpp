// The effect chain of a photo on the four-quadrant picture (red, green / blue,
// white): each effect is the identity at 0, values out of range leave their step
// out, the flip bits pick their flips, and the mask lays the photo on its
// background or, when it cannot, leaves the photo as if there were no mask.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures.h"
#include "image.h"
#include "picture/effects.h"

namespace {

constexpr RaColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
constexpr RaColor kBack = 0x204060;

PhotoItem NeutralPhoto() {
  PhotoItem photo{};
  photo.backColor = kBack;
  return photo;  // brightness, contrast, tone, angle 0, no flips, no mask
}

class PictureEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = RA_LiveImageCount(); }
  void TearDown() override {
    std::filesystem::remove(maskPath_);
    EXPECT_EQ(RA_LiveImageCount(), before_);
  }

  static RaImagePtr Quadrants() {
    const fixtures::Bytes png = fixtures::Png(fixtures::Quadrants(), PNG_COLOR_TYPE_RGB, 8);
    return RaImagePtr(RA_DecodeImage(png.data(), png.size(), true));
  }
  static RaColor At(const RaImagePtr& image, int x, int y) {
    return fixtures::PixelOf(image.get(), x, y);
  }

  RaImagePtr Run(const PhotoItem& photo, RaImagePtr image, RaHandle background = nullptr,
                 bool* placed = nullptr) {
    bool ignored = false;
    return album::ApplyPhotoEffects(std::move(image), photo, background, box_,
                                    placed ? placed : &ignored);
  }

  // A 2 x 1 mask file: left white, right black.
  void WriteMask(PhotoItem& photo) {
    fixtures::Rgba mask{2, 1, {255, 255, 255, 255, 0, 0, 0, 255}};
    ASSERT_TRUE(fixtures::WriteFile(maskPath_, fixtures::Png(mask, PNG_COLOR_TYPE_RGB, 8)));
    std::snprintf(photo.maskPath, sizeof photo.maskPath, "%s", maskPath_.c_str());
  }

  album::PictureBox box_{8, 8, false};
  // One file per process: the tests run side by side, and each removes its mask.
  std::string maskPath_ =
      ::testing::TempDir() + "picture_effects_mask_" + std::to_string(::getpid()) + ".png";

 private:
  long before_ = 0;
};

TEST_F(PictureEffectsTest, EveryEffectAtZeroIsTheIdentity) {
  RaImagePtr image = Quadrants();
  const std::vector<uint8_t> original = image->bgr;
  RaHandle handle = image.get();
  RaImagePtr result = Run(NeutralPhoto(), std::move(image));
  ASSERT_EQ(result.get(), handle);
  EXPECT_EQ(result->bgr, original);
  EXPECT_FALSE(Run(NeutralPhoto(), nullptr));
}

TEST_F(PictureEffectsTest, ValuesOutsideTheRangeLeaveTheirStepOut) {
  struct Case {
    int brightness, contrast, tone;
    bool changes;
  };
  for (const Case c : {Case{150, 0, 200, false},
                       {0, -101, 101, false},
                       {100, 150, -101, false},
                       {0, 0, -100, true},
                       {0, 0, 100, true},
                       {-100, 0, 500, true}}) {
    SCOPED_TRACE(::testing::Message() << c.brightness << " " << c.contrast << " " << c.tone);
    PhotoItem photo = NeutralPhoto();
    photo.brightness = c.brightness, photo.contrast = c.contrast, photo.colorTone = c.tone;
    RaImagePtr image(RA_DibNew(2, 2, 0x808080, 0, 24));
    const std::vector<uint8_t> original = image->bgr;
    image = Run(photo, std::move(image));
    EXPECT_EQ(image->bgr != original, c.changes);
  }
}

TEST_F(PictureEffectsTest, FlipBitsZeroAndFourPickTheirFlips) {
  struct Case {
    uint8_t flags;
    RaColor topLeft, topRight;
  };
  for (const Case c : {Case{0x11, kWhite, kBlue},
                       {0x01, kGreen, kRed},
                       {0x10, kBlue, kWhite},
                       {0xEE, kRed, kGreen}}) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    PhotoItem photo = NeutralPhoto();
    photo.flipFlags = c.flags;
    RaImagePtr image = Run(photo, Quadrants());
    EXPECT_EQ(At(image, 0, 0), c.topLeft);
    EXPECT_EQ(At(image, 3, 0), c.topRight);
  }
}

TEST_F(PictureEffectsTest, EffectsRunInTheirOrder) {
  // Brightness -100 blackens everything before the tone adds its red.
  PhotoItem photo = NeutralPhoto();
  photo.brightness = -100, photo.colorTone = 100;
  EXPECT_EQ(At(Run(photo, RaImagePtr(RA_DibNew(1, 1, 0x808080, 0, 24))), 0, 0), 0x000064u);
  // The tone comes before the turn, so the corners it fills keep the plain colour.
  photo = NeutralPhoto();
  photo.colorTone = 100, photo.rotateAngle = 30;
  EXPECT_EQ(At(Run(photo, Quadrants()), 0, 0), kBack);
  // Turned a quarter clockwise (blue, red / white, green), then mirrored.
  photo = NeutralPhoto();
  photo.rotateAngle = 90, photo.flipFlags = 0x01;
  RaImagePtr image = Run(photo, Quadrants());
  EXPECT_EQ(At(image, 0, 0), kRed);
  EXPECT_EQ(At(image, 3, 0), kBlue);
}

TEST_F(PictureEffectsTest, RotationTurnsWithTheBackgroundColourAsFill) {
  PhotoItem photo = NeutralPhoto();
  photo.rotateAngle = 90;
  RaImagePtr turned = Run(photo, Quadrants());
  EXPECT_EQ(At(turned, 0, 0), kBlue);
  EXPECT_EQ(At(turned, 3, 0), kRed);
  photo.rotateAngle = 30;
  RaImagePtr tilted = Run(photo, Quadrants());
  EXPECT_EQ(At(tilted, 0, 0), kBack);
}

TEST_F(PictureEffectsTest, MaskDrawsThePhotoOntoTheBackgroundInItsRectangle) {
  PhotoItem photo = NeutralPhoto();
  WriteMask(photo);
  RaImagePtr background(RA_DibNew(8, 8, 0, 0, 24));
  bool placed = false;
  RaImagePtr result =
      Run(photo, RaImagePtr(RA_DibNew(4, 4, kRed, 0, 24)), background.get(), &placed);
  EXPECT_TRUE(placed);
  int w = 0, h = 0;
  RA_DibGetSize(result.get(), &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(At(result, 2, 3), kRed);    // left edge of the centred 4 x 4 rectangle, mask white
  EXPECT_EQ(At(result, 5, 3), 0u);      // right edge, mask black: the background
  EXPECT_EQ(At(result, 1, 3), 0u);      // outside the rectangle
  EXPECT_EQ(At(background, 2, 3), 0u);  // the background itself stays the caller's, unchanged
}

TEST_F(PictureEffectsTest, MaskWithoutBackgroundUsesAPlainImageOfThePhotoSize) {
  PhotoItem photo = NeutralPhoto();
  WriteMask(photo);
  bool placed = false;
  RaImagePtr result = Run(photo, RaImagePtr(RA_DibNew(4, 2, kRed, 0, 24)), nullptr, &placed);
  EXPECT_TRUE(placed);
  EXPECT_EQ(At(result, 0, 0), kRed);
  EXPECT_EQ(At(result, 3, 1), kBack);
}

TEST_F(PictureEffectsTest, AMaskThatDoesNotLoadKeepsThePhoto) {
  PhotoItem photo = NeutralPhoto();
  std::snprintf(photo.maskPath, sizeof photo.maskPath, "%s", "/nonexistent/mask.png");
  RaImagePtr background(RA_DibNew(8, 8, 0, 0, 24));
  bool placed = true;
  RaImagePtr result = Run(photo, Quadrants(), background.get(), &placed);
  EXPECT_FALSE(placed);
  int w = 0, h = 0;
  RA_DibGetSize(result.get(), &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(At(result, 0, 0), kRed);
}

TEST_F(PictureEffectsTest, ACompositionThatFailsKeepsThePhoto) {
  PhotoItem photo = NeutralPhoto();
  WriteMask(photo);
  RaImagePtr image(RA_DibNew(8, 8, kRed, 0, 24));
  RaHandle handle = image.get();
  RaImagePtr background(RA_DibNew(2, 2, 0, 0, 24));
  // The photo's 8 x 8 rectangle is more than the layer may hold now, while the mask
  // and the copy of the small background are not: only the composition fails.
  struct PixelLimit {
    PixelLimit() { rastera::LowerMaxPixels(10); }
    ~PixelLimit() { rastera::LowerMaxPixels(rastera::kMaxPixels); }
  };
  bool placed = true;
  RaImagePtr result;
  {
    PixelLimit limit;
    result = Run(photo, std::move(image), background.get(), &placed);
  }
  EXPECT_FALSE(placed);
  EXPECT_EQ(result.get(), handle);
  EXPECT_EQ(At(result, 7, 7), kRed);
}

}  // namespace
