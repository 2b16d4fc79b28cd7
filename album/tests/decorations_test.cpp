// The six decoration bitmaps: found beside the host executable, by exact name first and
// then without regard to case, and released with the generator.
#include <gtest/gtest.h>

#include "album_fixture.h"
#include "fixtures.h"
#include "photo_page_converter.h"
#include "picture/decorations.h"
#include "rastera.h"

namespace {

using namespace album_test;
using album::DecorationBitmaps;

// The six files, each with its own size so that a swapped field shows.
const std::pair<const char*, int> kFiles[] = {
    {"leftbottom.bmp", 1},    {"rightbottom.bmp", 2}, {"righttop.bmp", 3},
    {"rightbottomup.bmp", 4}, {"Horizon.bmp", 5},     {"Vert.bmp", 6},
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void WriteDecorations(const std::string& folder, bool upperCase) {
  fs::create_directories(folder);
  for (const auto& [name, side] : kFiles) {
    const std::string file = upperCase ? Upper(name) : name;
    ASSERT_TRUE(fixtures::WriteFile(folder + "/" + file,
                                    fixtures::Bmp(fixtures::Quadrants(side), 24, false)));
  }
}

int WidthOf(const RaImagePtr& image) {
  int width = -1, height = -1;
  if (!image) return 0;
  RA_DibGetSize(image.get(), &width, &height);
  return width;
}

void ExpectAllSix(const DecorationBitmaps& bitmaps) {
  EXPECT_EQ(WidthOf(bitmaps.leftBottom), 1);
  EXPECT_EQ(WidthOf(bitmaps.rightBottom), 2);
  EXPECT_EQ(WidthOf(bitmaps.rightTop), 3);
  EXPECT_EQ(WidthOf(bitmaps.rightBottomUp), 4);
  EXPECT_EQ(WidthOf(bitmaps.horizon), 5);
  EXPECT_EQ(WidthOf(bitmaps.vert), 6);
}

TEST(Decorations, LoadedByNameInAnyCase) {
  TempDir dir;
  WriteDecorations(dir / "exact", false);
  WriteDecorations(dir / "upper", true);
  const long before = RA_LiveImageCount();
  ExpectAllSix(album::LoadDecorationBitmaps(dir / "exact"));
  ExpectAllSix(album::LoadDecorationBitmaps(dir / "upper"));
  EXPECT_EQ(RA_LiveImageCount(), before);
}

TEST(Decorations, ExactNameWinsOverOtherCases) {
  TempDir dir;
  WriteFile(dir / "Vert.bmp", "exact");
  WriteFile(dir / "VERT.BMP", "upper");
  WriteFile(dir / "vert.bmp", "lower");
  EXPECT_EQ(album::FindEntryIgnoringCase(dir.path(), "Vert.bmp"), dir / "Vert.bmp");
  EXPECT_EQ(album::FindEntryIgnoringCase(dir.path(), "vERT.bmp"), dir / "VERT.BMP");
  EXPECT_EQ(album::FindEntryIgnoringCase(dir.path(), "Horizon.bmp"), "");
  EXPECT_EQ(album::FindEntryIgnoringCase("", "Vert.bmp"), "");
}

TEST(Decorations, MissingOrBrokenFilesStayNull) {
  TempDir dir;
  WriteFile(dir / "Horizon.bmp", "BM not really");
  DecorationBitmaps bitmaps = album::LoadDecorationBitmaps(dir.path());
  EXPECT_FALSE(bitmaps.horizon);
  EXPECT_FALSE(bitmaps.leftBottom);
  EXPECT_FALSE(album::LoadDecorationBitmaps("").vert);
}

// The generator reads the bitmaps from "Resource" beside the running executable (here
// the test program, which plays the host) and frees every one of them.
TEST(Decorations, GeneratorLoadsThemBesideTheHostAndFreesThem) {
  const std::string host = album::GetHostFolder();
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(host.back(), '/');
  EXPECT_TRUE(fs::equivalent(host + "decorations_test", "/proc/self/exe"));
  const std::string resource = host + "resource";  // found although we ask for "Resource"
  WriteDecorations(resource, true);

  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  HostPhotos photos({MakePhoto("/p/a.jpg", "A"), MakePhoto("/p/b.jpg", "B")});
  const long before = RA_LiveImageCount();
  {
    album::CPhotoPageConverter converter;
    ASSERT_EQ(converter.Setup(&photos.queue, &settings, nullptr), 1);
    ExpectAllSix(converter.Decorations());
    EXPECT_EQ(RA_LiveImageCount(), before + 6);
    EXPECT_EQ(converter.WriteAlbum(), 1);
  }
  EXPECT_EQ(RA_LiveImageCount(), before);
  std::error_code ignored;
  fs::remove_all(resource, ignored);
}

}  // namespace
