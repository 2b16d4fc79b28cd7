// End to end, as a host: pictures and framed thumbnails that libAlbumize.so writes,
// read back as JPEG files: their sizes, coarse colours away from edges, the size
// texts of the pages, a photo that fails to load, a mask, a background image.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "album_fixture.h"
#include "fixtures.h"

namespace {

using namespace album_test;

using ConvertFn = int (*)(PhotoQueue*, const AlbumSettings*, AlbumProgressProc);

constexpr RaColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
constexpr RaColor kYellow = 0x00FFFF, kWhite = 0xFFFFFF, kBlack = 0, kBack = 0x404040;

fixtures::Rgba Flat(int w, int h, RaColor c) {
  fixtures::Rgba picture{w, h, {}};
  for (int i = 0; i < w * h; ++i)
    picture.pixels.insert(picture.pixels.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                                 static_cast<uint8_t>(c >> 16), 255});
  return picture;
}

// The decoration bitmaps the library loads from "Resource" beside the host (this
// test program). Every test process writes them the same way; a rename makes each
// file appear whole, so processes running side by side never read half a file.
void ProvideDecorations() {
  const std::string folder = fs::read_symlink("/proc/self/exe").parent_path().string() + "/Resource";
  fs::create_directories(folder);
  const std::pair<const char*, fixtures::Rgba> files[] = {
      {"Horizon.bmp", Flat(16, 5, 0x808080)}, {"Vert.bmp", Flat(5, 16, 0x808080)},
      {"leftbottom.bmp", Flat(5, 5, 0xC0C0C0)}, {"rightbottom.bmp", Flat(7, 5, 0x606060)},
      {"rightbottomup.bmp", Flat(5, 3, 0x606060)}, {"righttop.bmp", Flat(5, 4, 0xC0C0C0)},
  };
  for (const auto& [name, picture] : files) {
    const std::string path = folder + "/" + name;
    if (fs::exists(path)) continue;
    const std::string temporary = path + "." + std::to_string(::getpid());
    ASSERT_TRUE(fixtures::WriteFile(temporary, fixtures::Bmp(picture, 24, false)));
    fs::rename(temporary, path);
  }
}

class AlbumPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ProvideDecorations();
    library_ = dlopen(ALBUMIZE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    convert_ = reinterpret_cast<ConvertFn>(dlsym(library_, "ConvertPhoto2HtmlPage"));
    ASSERT_NE(convert_, nullptr);
    settings_ = MakeSettings(dir_);
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
  }

  std::string Photo(const std::string& name, const fixtures::Rgba& picture) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(fixtures::WriteFile(path, fixtures::Png(picture, PNG_COLOR_TYPE_RGB, 8)));
    return path;
  }
  void Convert(std::vector<PhotoItem> items) {
    HostPhotos photos(std::move(items));
    ASSERT_EQ(convert_(&photos.queue, &settings_, nullptr), 1);
  }
  // The JPEG file of the album, decoded; null when it is not there.
  RaImagePtr Load(const std::string& name) { return RaImagePtr(RA_GetFileDib((dir_ / ("album/" + name)).c_str(), true)); }

  static std::pair<int, int> SizeOf(const RaImagePtr& image) {
    int w = 0, h = 0;
    RA_DibGetSize(image.get(), &w, &h);
    return {w, h};
  }
  static void ExpectColour(const RaImagePtr& image, int x, int y, RaColor want) {
    const RaColor got = fixtures::PixelOf(image.get(), x, y);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 24)
          << "at " << x << "," << y << std::hex << " got 0x" << got << " want 0x" << want;
  }

  TempDir dir_;
  AlbumSettings settings_{};
  void* library_ = nullptr;
  ConvertFn convert_ = nullptr;
};

TEST_F(AlbumPictures, PhotoOnItsBackgroundAndItsFramedThumbnail) {
  PhotoItem photo = MakePhoto(Photo("small.png", Flat(300, 200, kRed)), "Small");
  photo.backColor = kBack;
  Convert({photo});
  RaImagePtr picture = Load("Picture/small_1.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(SizeOf(picture), std::pair(640, 480));
  ExpectColour(picture, 320, 240, kRed);   // kept at 300 x 200 at (170, 140)
  ExpectColour(picture, 175, 145, kRed);
  ExpectColour(picture, 160, 240, kBack);
  ExpectColour(picture, 10, 10, kBack);
  // 640 x 480 into 100 x 80 gives 100 x 75, framed to 110 x 85.
  RaImagePtr thumb = Load("Thumb/small_1.jpg");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(SizeOf(thumb), std::pair(110, 85));
  ExpectColour(thumb, 55, 42, kRed);
  ExpectColour(thumb, 2, 2, kWhite);            // the white margin
  ExpectColour(thumb, 50, 82, 0x808080);        // the bottom shadow strip
  EXPECT_NE(ReadFile(dir_ / "album/album0.htm").find("title=\"640*480\""), std::string::npos);
  // Both files are saved at quality 100.
  EXPECT_EQ(fixtures::JpegLargestQuantStep(dir_ / "album/Picture/small_1.jpg"), 1);
  EXPECT_EQ(fixtures::JpegLargestQuantStep(dir_ / "album/Thumb/small_1.jpg"), 1);
}

TEST_F(AlbumPictures, LargePhotoIsFittedAndAFixedFrameIsPaddedBlack) {
  settings_.fixedThumbFrame = 1;
  settings_.thumbHeight = 100;
  PhotoItem photo = MakePhoto(Photo("tall.png", Flat(600, 800, kGreen)), "Tall");
  photo.backImagePath[0] = 0;
  photo.backColor = kBlue;
  Convert({photo});
  RaImagePtr picture = Load("Picture/tall_1.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(SizeOf(picture), std::pair(640, 480));
  ExpectColour(picture, 320, 240, kGreen);  // 360 x 480 at (140, 0)
  ExpectColour(picture, 145, 5, kGreen);
  ExpectColour(picture, 495, 475, kGreen);
  ExpectColour(picture, 130, 240, kBlue);   // the plain background
  ExpectColour(picture, 510, 240, kBlue);
  RaImagePtr thumb = Load("Thumb/tall_1.jpg");
  ASSERT_TRUE(thumb);
  // 100 x 75 at (0, 12) of a black 100 x 100 pad, framed: rows 17 to 91 of the file.
  EXPECT_EQ(SizeOf(thumb), std::pair(110, 110));
  ExpectColour(thumb, 55, 55, kGreen);
  ExpectColour(thumb, 55, 20, kGreen);
  ExpectColour(thumb, 55, 88, kGreen);
  ExpectColour(thumb, 10, 55, kBlue);
  ExpectColour(thumb, 55, 12, kBlack);
  ExpectColour(thumb, 55, 96, kBlack);
  ExpectColour(thumb, 55, 2, kWhite);
}

TEST_F(AlbumPictures, APhotoThatFailsLeavesNoFilesButItsNumber) {
  Convert({MakePhoto(dir_ / "missing.png", "Missing"),
           MakePhoto(Photo("next.png", Flat(64, 48, kBlue)), "Next")});
  EXPECT_FALSE(fs::exists(dir_ / "album/Picture/missing_1.jpg"));
  EXPECT_FALSE(fs::exists(dir_ / "album/Thumb/missing_1.jpg"));
  RaImagePtr picture = Load("Picture/next_2.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(SizeOf(picture), std::pair(640, 480));
  const std::string page = ReadFile(dir_ / "album/album0.htm");
  EXPECT_NE(page.find("title=\"0*0\""), std::string::npos);
  EXPECT_NE(page.find("title=\"640*480\""), std::string::npos);
}

TEST_F(AlbumPictures, MaskShowsThePhotoOnlyWhereItIsLight) {
  const std::string mask = dir_ / "mask.png";
  fixtures::Rgba halves = Flat(2, 1, kWhite);
  halves.pixels[4] = halves.pixels[5] = halves.pixels[6] = 0;  // right half black
  ASSERT_TRUE(fixtures::WriteFile(mask, fixtures::Png(halves, PNG_COLOR_TYPE_RGB, 8)));
  PhotoItem photo = MakePhoto(Photo("masked.png", Flat(640, 480, kGreen)), "Masked");
  photo.backColor = kBlue;
  SetText(photo.maskPath, mask);
  // A mask that does not load keeps the photo whole.
  PhotoItem unmasked = MakePhoto(Photo("unmasked.png", Flat(640, 480, kGreen)), "Unmasked");
  SetText(unmasked.maskPath, dir_ / "no-such-mask.png");
  Convert({photo, unmasked});
  RaImagePtr picture = Load("Picture/masked_1.jpg");
  ASSERT_TRUE(picture);
  ExpectColour(picture, 100, 240, kGreen);
  ExpectColour(picture, 540, 240, kBlue);
  RaImagePtr whole = Load("Picture/unmasked_2.jpg");
  ASSERT_TRUE(whole);
  ExpectColour(whole, 540, 240, kGreen);
}

TEST_F(AlbumPictures, BackgroundImageIsStretchedToTheBoxAndKeepOriginalKeepsTheSize) {
  PhotoItem photo = MakePhoto(Photo("on-yellow.png", Flat(100, 100, kRed)), "Yellow");
  SetText(photo.backImagePath, Photo("yellow.png", Flat(32, 24, kYellow)));
  PhotoItem blank = MakePhoto(dir_ / "blank.png", "Blank");
  blank.blank = 1;
  blank.backColor = kBlue;
  // A background image that does not load gives no background, not the colour.
  PhotoItem bare = MakePhoto(Photo("bare.png", Flat(300, 200, kRed)), "Bare");
  SetText(bare.backImagePath, dir_ / "no-such-background.png");
  bare.backColor = kBlue;
  Convert({photo, blank, bare});
  EXPECT_EQ(SizeOf(Load("Picture/bare_3.jpg")), std::pair(300, 200));
  RaImagePtr picture = Load("Picture/on-yellow_1.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(SizeOf(picture), std::pair(640, 480));
  ExpectColour(picture, 20, 20, kYellow);
  ExpectColour(picture, 320, 240, kRed);
  RaImagePtr slide = Load("Picture/blank_2.jpg");
  ASSERT_TRUE(slide);
  EXPECT_EQ(SizeOf(slide), std::pair(640, 480));
  ExpectColour(slide, 320, 240, kBlue);

  settings_.keepOriginal = 1;
  fs::remove_all(dir_ / "album");
  PhotoItem big = MakePhoto(Photo("big.png", Flat(800, 600, kRed)), "Big");
  blank.blank = 1;
  Convert({big, blank});
  RaImagePtr kept = Load("Picture/big_1.jpg");
  ASSERT_TRUE(kept);
  EXPECT_EQ(SizeOf(kept), std::pair(800, 600));
  EXPECT_EQ(SizeOf(Load("Thumb/big_1.jpg")), std::pair(110, 85));
  EXPECT_EQ(SizeOf(Load("Picture/blank_2.jpg")), std::pair(640, 480));
}

}  // namespace
