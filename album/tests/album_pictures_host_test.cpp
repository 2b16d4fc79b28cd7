// End to end, as a host: pictures and framed thumbnails that libAlbumize.so writes,
// read back as JPEG files: their sizes, coarse colours away from edges, the size
// texts of the pages, a photo that fails to load, a mask, a background image, a photo
// with a colour profile.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <tuple>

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
    picture.pixels.insert(picture.pixels.end(),
                          {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                           static_cast<uint8_t>(c >> 16), 255});
  return picture;
}

// The decoration bitmaps the library loads from "Resource" beside the host (this
// test program). Every test process writes them the same way; a rename makes each
// file appear whole, so processes running side by side never read half a file.
void ProvideDecorations() {
  const std::string folder =
      fs::read_symlink("/proc/self/exe").parent_path().string() + "/Resource";
  fs::create_directories(folder);
  const std::pair<const char*, fixtures::Rgba> files[] = {
      {"Horizon.bmp", Flat(16, 5, 0x808080)},      {"Vert.bmp", Flat(5, 16, 0x808080)},
      {"leftbottom.bmp", Flat(5, 5, 0xC0C0C0)},    {"rightbottom.bmp", Flat(7, 5, 0x606060)},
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
  RaImagePtr Load(const std::string& name) {
    return RaImagePtr(RA_GetFileDib((dir_ / ("album/" + name)).c_str(), true));
  }

  static std::pair<int, int> SizeOf(const RaImagePtr& image) {
    int w = 0, h = 0;
    RA_DibGetSize(image.get(), &w, &h);
    return {w, h};
  }
  static void ExpectColour(const RaImagePtr& image, int x, int y, RaColor want) {
    const RaColor got = fixtures::PixelOf(image.get(), x, y);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF),
                  24)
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
  ExpectColour(picture, 320, 240, kRed);  // kept at 300 x 200 at (170, 140)
  ExpectColour(picture, 175, 145, kRed);
  ExpectColour(picture, 160, 240, kBack);
  ExpectColour(picture, 10, 10, kBack);
  // 640 x 480 into 100 x 80 gives 100 x 75, framed to 110 x 85.
  RaImagePtr thumb = Load("Thumb/small_1.jpg");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(SizeOf(thumb), std::pair(110, 85));
  ExpectColour(thumb, 55, 42, kRed);
  ExpectColour(thumb, 2, 2, kWhite);      // the white margin
  ExpectColour(thumb, 50, 82, 0x808080);  // the bottom shadow strip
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
  ExpectColour(picture, 130, 240, kBlue);  // the plain background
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

// FIFOs at the picture and thumbnail names of a photo that loads: both are replaced by
// the JPEG files, never opened, so the call returns.
TEST_F(AlbumPictures, FifosAtPictureNamesAreReplaced) {
  fs::create_directories(dir_ / "album/Picture");
  fs::create_directories(dir_ / "album/Thumb");
  for (const char* name : {"album/Picture/pipe_1.jpg", "album/Thumb/pipe_1.jpg"})
    ASSERT_EQ(::mkfifo((dir_ / name).c_str(), 0600), 0);
  ::alarm(60);  // a blocked open would otherwise hang the test run
  Convert({MakePhoto(Photo("pipe.png", Flat(64, 48, kRed)), "")});
  ::alarm(0);
  EXPECT_EQ(SizeOf(Load("Picture/pipe_1.jpg")), std::pair(640, 480));
  EXPECT_EQ(SizeOf(Load("Thumb/pipe_1.jpg")), std::pair(110, 85));
  EXPECT_EQ(ListTree(dir_ / "album/Picture"), std::set<std::string>{"pipe_1.jpg"});
}

// A second album into the same folder, after the first photo became unreadable: its
// slide and cell still link its names, so the earlier album's files there are removed
// rather than shown as this photo. A symbolic link at such a name is the host's own
// and stays.
TEST_F(AlbumPictures, SecondRunLeavesNoOldPictureOfAnUnreadablePhoto) {
  const std::string first = Photo("first.png", Flat(64, 48, kRed));
  const std::string second = Photo("second.png", Flat(64, 48, kGreen));
  Convert({MakePhoto(first, ""), MakePhoto(second, "")});
  ASSERT_TRUE(fs::exists(dir_ / "album/Picture/first_1.jpg"));
  ASSERT_TRUE(fs::exists(dir_ / "album/Thumb/first_1.jpg"));
  ASSERT_TRUE(fixtures::WriteFile(first, fixtures::Bytes{0x89, 'P', 'N', 'G', 0, 0, 0}));
  fs::remove(dir_ / "album/Picture/second_2.jpg");
  fs::create_symlink(dir_ / "elsewhere.jpg", dir_ / "album/Picture/second_2.jpg");
  fs::rename(second, dir_ / "gone.png");
  Convert({MakePhoto(first, ""), MakePhoto(second, "")});
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "album/Picture/first_1.jpg")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "album/Thumb/first_1.jpg")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "album/Thumb/second_2.jpg")));
  EXPECT_TRUE(fs::is_symlink(dir_ / "album/Picture/second_2.jpg"));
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

// File titles that a URL or a page's code page misreads, and titles too long for a
// name with its number: every picture and thumbnail is written, and a real browser
// finds each one from the album page (under a windows-1252 template) and from the
// slide list.
TEST_F(AlbumPictures, OddTitlesGiveNamesABrowserResolves) {
  const std::string longTitle(250, 'x');
  std::string longAccents;
  for (int i = 0; i < 125; ++i) longAccents += "\xC3\xA9";  // 250 bytes of "é"
  const std::string titles[] = {"a#b",     "c?d",       "e%f",  "g&h", "&lt", "\xC3\xA9t\xC3\xA9",
                                longTitle, longAccents, "plain"};
  const std::string names[] = {"a#b_1.jpg",
                               "c_d_2.jpg",
                               "e%f_3.jpg",
                               "g&h_4.jpg",
                               "&lt_5.jpg",
                               "\xC3\xA9t\xC3\xA9_6.jpg",
                               std::string(249, 'x') + "_7.jpg",       // 255 bytes
                               longAccents.substr(0, 248) + "_8.jpg",  // not inside a character
                               "plain_9.jpg"};
  // Paths relative to the current folder: a 250-byte title leaves no room for a folder
  // in the 260-byte path field.
  std::vector<PhotoItem> items;
  for (const std::string& title : titles) {
    Photo(title + ".png", Flat(64, 48, kBlue));
    items.push_back(MakePhoto(title + ".png", ""));
  }
  Templates templates;
  templates.album =
      "<html><head><meta charset=\"windows-1252\"><script src=\"slidelist.js\"></script></head>"
      "<body><table><&THUMB_TABLE&></table><script>\n"
      "window.addEventListener('load', () => {\n"
      "  document.body.setAttribute('data-cells', Array.from(document.images, i => "
      "i.naturalWidth).join(','));\n"
      "  Promise.all(slides.map(s => new Promise(done => {\n"
      "    const image = new Image();\n"
      "    image.onload = () => done(image.naturalWidth);\n"
      "    image.onerror = () => done(0);\n"
      "    image.src = s[0];\n"
      "  }))).then(widths => document.body.setAttribute('data-slides', widths.join(',')));\n"
      "});\n</script></body></html>\n";
  templates.thumb = "<img src=\"<&THUMB_NAME&>\">";
  settings_ = MakeSettings(dir_, templates);
  settings_.rows = 1;
  settings_.columns = 9;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_.path());
  Convert(items);
  fs::current_path(cwd);
  for (const std::string& name : names) {
    EXPECT_TRUE(fs::exists(dir_ / ("album/Picture/" + name))) << name;
    EXPECT_TRUE(fs::exists(dir_ / ("album/Thumb/" + name))) << name;
  }
  const std::string page = ReadFile(dir_ / "album/album0.htm");
  EXPECT_NE(page.find("<img src=\"Thumb\\\\plain_9.jpg\">"), std::string::npos);  // as ever
  EXPECT_NE(page.find("<img src=\"Thumb\\\\a%23b_1.jpg\">"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"Thumb\\\\%C3%A9t%C3%A9_6.jpg\">"), std::string::npos);

  if (CommandOutput("chromium --version 2>/dev/null").empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "chromium is missing";
    GTEST_SKIP() << "chromium is not installed";
  }
  // Each thumbnail is 110 pixels wide with its frame, each picture 640.
  const std::string dumped = DumpDom(dir_ / "album/album0.htm", dir_ / "profile");
  EXPECT_EQ(Attribute(dumped, "data-cells"), "110,110,110,110,110,110,110,110,110");
  EXPECT_EQ(Attribute(dumped, "data-slides"), "640,640,640,640,640,640,640,640,640");
}

// Photos that ask a loader for hours of work or gigabytes (a JPEG of 150 scans, PNG
// chunks and headers declaring far more than the file holds) count as unreadable: no
// files, the size text 0*0, and the photos after them are made as ever.
TEST_F(AlbumPictures, HostilePhotosCountAsUnreadable) {
  std::vector<PhotoItem> items;
  int n = 0;
  for (const fixtures::Bytes& file : fixtures::HostileSeeds()) {
    const std::string path = dir_ / ("hostile" + std::to_string(n++));
    ASSERT_TRUE(fixtures::WriteFile(path, file));
    items.push_back(MakePhoto(path, ""));
  }
  items.push_back(MakePhoto(Photo("after.png", Flat(64, 48, kBlue)), ""));
  settings_.rows = 1;
  settings_.columns = static_cast<uint32_t>(items.size());
  Convert(items);
  EXPECT_EQ(ListTree(dir_ / "album/Picture"),
            std::set<std::string>{"after_" + std::to_string(n + 1) + ".jpg"});
  const std::string page = ReadFile(dir_ / "album/album0.htm");
  size_t unread = 0;
  for (size_t at = page.find("title=\"0*0\""); at != std::string::npos;
       at = page.find("title=\"0*0\"", at + 1))
    ++unread;
  EXPECT_EQ(unread, static_cast<size_t>(n));
}

// A large JPEG is decoded at a reduced scale that still covers its fitted size: the
// picture has exactly the fitted size and the same content as a whole decode
// resampled, within the rounding of two filters; with keepOriginal it stays whole.
TEST_F(AlbumPictures, LargeJpegDecodedReducedKeepsItsFittedSizeAndContent) {
  const std::string path = dir_ / "big.jpg";
  ASSERT_TRUE(fixtures::WriteFile(
      path, fixtures::Jpeg(fixtures::Quadrants(1602), fixtures::JpegKind::Baseline, 95)));
  settings_.pictureWidth = 400;
  settings_.pictureHeight = 250;  // 1602 x 1602 fits as 250 x 250 at (75, 0): decoded at 1/2
  Convert({MakePhoto(path, "")});
  RaImagePtr picture = Load("Picture/big_1.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(SizeOf(picture), std::pair(400, 250));
  RaImagePtr whole(RA_GetFileDib(path.c_str(), true));
  RaImagePtr reference(RA_DibResampleHighQuality(whole.get(), 250, 250));
  ASSERT_TRUE(reference);
  long difference = 0;
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 250; ++x) {
      const RaColor a = fixtures::PixelOf(picture.get(), x + 75, y),
                    b = fixtures::PixelOf(reference.get(), x, y);
      for (int shift = 0; shift < 24; shift += 8)
        difference +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    }
  EXPECT_LT(difference / (250 * 250 * 3), 3);  // mean difference per channel
  ExpectColour(picture, 137, 62, kRed);
  ExpectColour(picture, 262, 62, kGreen);
  ExpectColour(picture, 137, 187, kBlue);
  ExpectColour(picture, 262, 187, kWhite);

  settings_.keepOriginal = 1;
  fs::remove_all(dir_ / "album");
  Convert({MakePhoto(path, "")});
  EXPECT_EQ(SizeOf(Load("Picture/big_1.jpg")), std::pair(1602, 1602));
}

// A photo stored in a wide-gamut RGB, its profile embedded: the picture and the thumbnail
// show the photo's colours in sRGB, as a colour-managed browser shows the photo (taken
// as sRGB, its stored levels are some 25 off), beside the background the album draws in
// sRGB.
TEST_F(AlbumPictures, TaggedPhotoKeepsItsColoursInPictureAndThumbnail) {
  constexpr RaColor kOrange = 0x1E78E6, kSky = 0xE1A06E;  // 0x00BBGGRR
  fixtures::Rgba srgb = Flat(320, 240, kOrange);
  for (int y = 0; y < 240; ++y)
    for (int x = 160; x < 320; ++x) {
      uint8_t* p = &srgb.pixels[(static_cast<size_t>(y) * 320 + x) * 4];
      p[0] = 0x6E, p[1] = 0xA0, p[2] = 0xE1;
    }
  const fixtures::Bytes wide = fixtures::WideRgbProfile();
  const fixtures::Rgba stored = fixtures::Transformed(srgb, {}, wide);
  ASSERT_FALSE(stored.pixels.empty());
  const std::string jpeg = dir_ / "wide.jpg", png = dir_ / "wide.png";
  ASSERT_TRUE(
      fixtures::WriteFile(jpeg, fixtures::Jpeg(stored, fixtures::JpegKind::Baseline, 95, wide)));
  ASSERT_TRUE(fixtures::WriteFile(png, fixtures::Png(stored, PNG_COLOR_TYPE_RGB, 8, false, wide)));
  settings_.pictureWidth = 80;  // 320 x 240 fits as 64 x 48 at (8, 0): a JPEG decoded at 1/2
  settings_.pictureHeight = 48;
  settings_.thumbWidth = 40;  // 80 x 48 into 40 x 30 gives 40 x 24, framed 50 x 34
  settings_.thumbHeight = 30;
  PhotoItem first = MakePhoto(jpeg, ""), second = MakePhoto(png, "");
  first.backColor = second.backColor = kBack;
  Convert({first, second});
  for (const char* name : {"wide_1.jpg", "wide_2.jpg"}) {
    RaImagePtr picture = Load(std::string("Picture/") + name);
    RaImagePtr thumb = Load(std::string("Thumb/") + name);
    ASSERT_TRUE(picture && thumb) << name;
    for (const auto& [image, x, y, colour] :
         {std::tuple(&picture, 24, 24, kOrange), std::tuple(&picture, 56, 24, kSky),
          std::tuple(&picture, 4, 24, kBack), std::tuple(&thumb, 17, 17, kOrange),
          std::tuple(&thumb, 33, 17, kSky), std::tuple(&thumb, 6, 17, kBack)}) {
      const RaColor got = fixtures::PixelOf(image->get(), x, y);
      for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                    static_cast<int>((colour >> shift) & 0xFF), 4)
            << name << " at " << x << "," << y << std::hex << " got 0x" << got;
    }
  }
}

// A photo of four quadrants (red, green / blue, white) at a point given as fractions of
// its half sides from its centre: the same point after a clockwise turn, scaled by
// scale, from centre (cx, cy) of another image.
struct Spot {
  double x, y;
};
Spot Turned(double fx, double fy, int w, int h, int degrees, double scale, Spot centre) {
  const double radians = degrees * 3.14159265358979 / 180, c = std::cos(radians),
               s = std::sin(radians);
  const double x = fx * w / 2, y = fy * h / 2;
  return {centre.x + scale * (x * c - y * s), centre.y + scale * (x * s + y * c)};
}

fixtures::Rgba FourQuadrants(int w, int h) {
  fixtures::Rgba picture{w, h, {}};
  const RaColor colours[4] = {kRed, kGreen, kBlue, kWhite};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const RaColor c = colours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
      picture.pixels.insert(picture.pixels.end(),
                            {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c >> 16), 255});
    }
  return picture;
}

// A turned photo is fitted as a whole into the box and centred, on a background, alone
// (a background that does not load) and through a mask; its thumbnail shows it whole.
TEST_F(AlbumPictures, TurnedPhotoIsWholeAndCentred) {
  constexpr int kW = 1200, kH = 900;
  const std::string photoPath = Photo("turned.png", FourQuadrants(kW, kH));
  const std::string maskPath = Photo("white.png", Flat(8, 8, kWhite));
  enum class Under { Colour, Nothing, Mask };
  const RaColor quadrantColours[4] = {kRed, kGreen, kBlue, kWhite};
  const double signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int degrees : {15, 45, 90, -90}) {
    for (Under under : {Under::Colour, Under::Nothing, Under::Mask}) {
      SCOPED_TRACE(::testing::Message() << degrees << " degrees, case " << int(under));
      fs::remove_all(dir_ / "album");
      PhotoItem photo = MakePhoto(photoPath, "Turned");
      photo.rotateAngle = degrees;
      photo.backColor = kBack;
      if (under == Under::Nothing) SetText(photo.backImagePath, dir_ / "no-background.png");
      if (under == Under::Mask) SetText(photo.maskPath, maskPath);
      Convert({photo});
      RaImagePtr picture = Load("Picture/turned_1.jpg");
      RaImagePtr thumb = Load("Thumb/turned_1.jpg");
      ASSERT_TRUE(picture && thumb);
      const double radians = degrees * 3.14159265358979 / 180;
      const double turnedW = kW * std::abs(std::cos(radians)) + kH * std::abs(std::sin(radians));
      const double turnedH = kW * std::abs(std::sin(radians)) + kH * std::abs(std::cos(radians));
      const double scale = std::min(640 / turnedW, 480 / turnedH);
      const auto [pw, ph] = SizeOf(picture);
      if (under == Under::Nothing) {
        EXPECT_NEAR(pw, turnedW * scale, 2);
        EXPECT_NEAR(ph, turnedH * scale, 2);
      } else {
        EXPECT_EQ(SizeOf(picture), std::pair(640, 480));
      }
      const Spot centre{pw / 2.0, ph / 2.0};
      std::uint32_t tw = 0, th = 0;
      const double thumbScale = std::min(100.0 / pw, 80.0 / ph);
      tw = static_cast<std::uint32_t>(pw * thumbScale);
      th = static_cast<std::uint32_t>(ph * thumbScale);
      EXPECT_EQ(SizeOf(thumb), std::pair(static_cast<int>(tw) + 10, static_cast<int>(th) + 10));
      for (int q = 0; q < 4; ++q) {
        // Near each corner of the photo: a cut or shifted photo loses one of them.
        const Spot corner =
            Turned(signs[q][0] * 0.85, signs[q][1] * 0.85, kW, kH, degrees, scale, centre);
        ExpectColour(picture, static_cast<int>(corner.x), static_cast<int>(corner.y),
                     quadrantColours[q]);
        const Spot middle = Turned(signs[q][0] * 0.5, signs[q][1] * 0.5, kW, kH, degrees,
                                   scale * thumbScale, {5 + tw / 2.0, 5 + th / 2.0});
        ExpectColour(thumb, static_cast<int>(middle.x), static_cast<int>(middle.y),
                     quadrantColours[q]);
      }
      if (under != Under::Nothing && (degrees == 90 || degrees == -90)) {
        ExpectColour(picture, 100, 240, kBack);  // 360 x 480 at (140, 0)
        ExpectColour(picture, 540, 240, kBack);
      }
    }
  }
}

// An album made again by another user under a strict umask (root under 077 over files a
// web server owned) leaves every file it replaces with its mode, owner and group; a file
// it makes anew gets 0666 less the umask, as a plain create would.
TEST_F(AlbumPictures, RerunKeepsTheRightsOfReplacedFiles) {
  fs::create_directories(dir_ / "res");
  WriteFile(dir_ / "res/style.css", "p {}");
  SetText(settings_.resourceFolder, dir_ / "res");
  const PhotoItem photo = MakePhoto(Photo("kept.png", Flat(64, 48, kRed)), "Kept");
  Convert({photo});
  const bool root = ::geteuid() == 0;  // only root can give files to another owner
  const uid_t owner = root ? 4321 : ::geteuid();
  const gid_t group = root ? 4322 : ::getegid();
  const std::string replaced[] = {"album0.htm",         "slide0.htm",       "slidelist.js",
                                  "Picture/kept_1.jpg", "Thumb/kept_1.jpg", "Res/style.css"};
  for (const std::string& name : replaced) {
    const std::string path = dir_ / ("album/" + name);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0) << name;
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << name;
  }
  fs::remove(dir_ / "album/albumlist.js");   // made anew
  WriteFile(dir_ / "res/open.css", "p {}");  // copied anew, from a source open to all
  ASSERT_EQ(::chmod((dir_ / "res/open.css").c_str(), 0777), 0);
  const mode_t umask = ::umask(077);
  Convert({photo});
  ::umask(umask);
  for (const std::string& name : replaced) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / ("album/" + name)).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0664u) << name;
    EXPECT_EQ(st.st_uid, owner) << name;
    EXPECT_EQ(st.st_gid, group) << name;
  }
  for (const char* name : {"albumlist.js", "Res/open.css"}) {
    struct stat made {};
    ASSERT_EQ(::stat((dir_ / (std::string("album/") + name)).c_str(), &made), 0) << name;
    EXPECT_EQ(made.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(made.st_uid, ::geteuid()) << name;
  }
}

// 640 x 480 pixels of noise, which no JPEG compresses: a picture of about 900 KB.
fixtures::Rgba Noise() {
  fixtures::Rgba noise{640, 480, {}};
  std::uint32_t state = 12345;
  for (int i = 0; i < 640 * 480; ++i) {
    for (int c = 0; c < 3; ++c) {
      state = state * 1664525u + 1013904223u;
      noise.pixels.push_back(static_cast<uint8_t>(state >> 24));
    }
    noise.pixels.push_back(255);
  }
  return noise;
}

std::vector<std::pair<float, int>> g_progress;
int RecordProgress(float percent, int reason) {
  g_progress.emplace_back(percent, reason);
  return 0;
}

// A disk that fills up at a picture: a file size limit makes every write past 200 KB fail,
// as a full disk would. The first photo's files fit, the second's picture (noise, which
// no JPEG compresses) does not: the album stops at that photo, with no thumbnail, slide
// page or anything later, and the host hears why.
TEST_F(AlbumPictures, PictureThatDoesNotFitStopsTheAlbum) {
  HostPhotos photos({MakePhoto(Photo("flat.png", Flat(64, 48, kRed)), ""),
                     MakePhoto(Photo("noise.png", Noise()), ""),
                     MakePhoto(Photo("later.png", Flat(64, 48, kBlue)), "")});
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 200 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  g_progress.clear();
  convert_(&photos.queue, &settings_, RecordProgress);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_TRUE(fs::exists(dir_ / "album/Picture/flat_1.jpg"));
  EXPECT_TRUE(fs::exists(dir_ / "album/Thumb/flat_1.jpg"));
  EXPECT_TRUE(fs::exists(dir_ / "album/slide0.htm"));
  for (const char* name : {"Picture/noise_2.jpg", "Thumb/noise_2.jpg", "slide1.htm",
                           "Picture/later_3.jpg", "slide2.htm", "album0.htm", "slidelist.js"})
    EXPECT_FALSE(fs::exists(dir_ / (std::string("album/") + name))) << name;
  const std::vector<std::pair<float, int>> expected = {
      {0.0f, 0}, {100.0f / 3, 0}, {ALBUM_PROGRESS_FAILED, ALBUM_FAILED_WRITE}};
  EXPECT_EQ(g_progress, expected);
}

// A host killed while the album writes a picture (here by the signal of a file size
// limit, whose default action ends the process) leaves that picture's temporary file. The
// next album into the folder removes the temporary files of that naming pattern from the
// folders it writes, and nothing else.
TEST_F(AlbumPictures, NextAlbumRemovesTheTemporariesOfAKilledOne) {
  HostPhotos photos({MakePhoto(Photo("flat.png", Flat(64, 48, kRed)), ""),
                     MakePhoto(Photo("noise.png", Noise()), "")});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit small{200 * 1024, 200 * 1024}, noCore{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &small);
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
    convert_(&photos.queue, &settings_, nullptr);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  const auto temporaries = [&] {
    std::set<std::string> names;
    for (const std::string& entry : ListTree(dir_ / "album"))
      if (fs::path(entry).filename().string().rfind(".album-", 0) == 0) names.insert(entry);
    return names;
  };
  const std::set<std::string> left = temporaries();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.begin()->rfind("Picture/.album-", 0), 0u);

  fs::create_directories(dir_ / "album/Other");
  const std::set<std::string> kept = {"Picture/.album-notours.tmp",
                                      "Thumb/.album-0123456789ABCDEF.tmp",
                                      "Other/.album-0123456789abcdef.tmp"};
  for (const std::string& name : kept) WriteFile(dir_ / ("album/" + name), "");
  WriteFile(dir_ / "album/Res/.album-0123456789abcdef.tmp", "");
  WriteFile(dir_ / "album/.album-fedcba9876543210.tmp", "");
  Convert({photos.records[0], photos.records[1]});
  EXPECT_EQ(temporaries(), kept);
  EXPECT_TRUE(fs::exists(dir_ / "album/Picture/noise_2.jpg"));
}

}  // namespace
