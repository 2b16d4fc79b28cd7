// MakePictureAndThumbnail inside the generator: every image it makes is freed, the
// outputs are untouched for an index outside the list, and the sizes it hands back
// are those of the saved picture.
#include <gtest/gtest.h>
#include <png.h>

#include "album_fixture.h"
#include "fixtures.h"
#include "photo_page_converter.h"

namespace {

using namespace album_test;
using album::CPhotoPageConverter;

// Four photos cover the paths through the chain: one with a mask, a background image, a 45-degree
// turn and both flip bits; one whose mask does not load; a blank photo with no file; and one whose
// file is missing.
TEST(PicturePipeline, EveryImageOfTheAlbumIsFreed) {
  TempDir dir;
  const fixtures::Rgba quadrants = fixtures::Quadrants(64);
  ASSERT_TRUE(
      fixtures::WriteFile(dir / "photo.png", fixtures::Png(quadrants, PNG_COLOR_TYPE_RGB, 8)));
  ASSERT_TRUE(
      fixtures::WriteFile(dir / "mask.png", fixtures::Png(quadrants, PNG_COLOR_TYPE_RGB, 8)));
  AlbumSettings settings = MakeSettings(dir);
  settings.fixedThumbFrame = 1;
  PhotoItem masked = MakePhoto(dir / "photo.png", "Masked");
  SetText(masked.maskPath, dir / "mask.png");
  SetText(masked.backImagePath, dir / "photo.png");
  masked.rotateAngle = 45;
  masked.flipFlags = 0x11;
  PhotoItem badMask = MakePhoto(dir / "photo.png", "Bad mask");
  SetText(badMask.maskPath, dir / "missing.png");
  PhotoItem blank = MakePhoto("", "Blank");
  blank.blank = 1;
  HostPhotos photos({masked, badMask, blank, MakePhoto(dir / "missing.png", "Missing")});

  // This count is taken before Setup, so the last check also covers the decoration bitmaps that
  // are freed with the converter.
  const long before = RA_LiveImageCount();
  {
    CPhotoPageConverter converter;
    ASSERT_EQ(converter.Setup(&photos.queue, &settings, nullptr), 1);
    // Setup has loaded the decoration bitmaps by now, so each picture must bring the count back to
    // this value.
    const long withDecorations = RA_LiveImageCount();
    std::string picture = "unchanged", thumb = "unchanged";
    std::int32_t width = -7, height = -7;
    // Indices 4 and -1 fall outside the four photos: both calls return 0 before any output folder
    // exists, and the outputs keep their sentinel values.
    EXPECT_EQ(converter.MakePictureAndThumbnail(4, picture, thumb, width, height), 0);
    EXPECT_EQ(converter.MakePictureAndThumbnail(-1, picture, thumb, width, height), 0);
    EXPECT_EQ(picture, "unchanged");
    EXPECT_EQ(width, -7);
    ASSERT_EQ(converter.CreateOutputFolders(), 1);
    for (std::int32_t i = 0; i < 3; ++i) {
      width = height = 0;
      EXPECT_EQ(converter.MakePictureAndThumbnail(i, picture, thumb, width, height), 1);
      EXPECT_EQ(width, 640);
      EXPECT_EQ(height, 480);
      EXPECT_EQ(RA_LiveImageCount(), withDecorations);
    }
    width = height = 0;
    EXPECT_EQ(converter.MakePictureAndThumbnail(3, picture, thumb, width, height), 1);
    EXPECT_EQ(width, 0);  // no picture: the sizes keep what they held
    // The name is built from the file's stem and the photo's one-based position, so index 3 gives
    // missing_4, even though no picture was made.
    EXPECT_EQ(picture, "Picture\\\\missing_4.jpg");
    EXPECT_EQ(thumb, "Thumb\\\\missing_4.jpg");
  }
  EXPECT_EQ(RA_LiveImageCount(), before);
}

}  // namespace
