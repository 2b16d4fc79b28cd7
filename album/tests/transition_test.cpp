// What a slide gets as its transition: each photo's filter text, read back from the
// album's slide list. The texts are a golden list written out once: pages already
// published hand them to the browser as they are, so every byte (the blanks around commas
// and equals signs included) is pinned here, not derived from the library's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "album_fixture.h"
#include "photo_page_converter.h"

namespace {

using namespace album_test;

// The filter text of every slide of the album, in slide order.
std::vector<std::string> SlideFilters(const std::vector<PhotoItem>& photos) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  HostPhotos host(photos);
  album::CPhotoPageConverter converter;
  EXPECT_EQ(converter.Setup(&host.queue, &settings, nullptr), 1);
  EXPECT_EQ(converter.WriteAlbum(), 1);
  // Each entry: new Array("picture", "filter", "slide page" )
  const std::string list = ReadFile(dir / "album/slidelist.js");
  std::vector<std::string> filters;
  for (size_t at = list.find("new Array(\"", 1); at != std::string::npos;
       at = list.find("new Array(\"", at + 1)) {
    const size_t start = list.find("\", \"", at) + 4;
    filters.push_back(list.substr(start, list.find('"', start) - start));
  }
  EXPECT_EQ(filters.size(), photos.size());
  return filters;
}

struct Golden {
  const char* family;
  int variant;
  int duration;
  const char* filter;
};

// Every family with each variant it knows, one it does not, and each photo's own duration.
const Golden kGolden[] = {
    {"Wipe", 0, -3,
     "progid:DXImageTransform.Microsoft.Blinds(duration=-3,bands=1, direction='left')"},
    {"Wipe", 1, 0,
     "progid:DXImageTransform.Microsoft.Blinds(duration=0,bands=1, direction='right')"},
    {"Wipe", 2, 1, "progid:DXImageTransform.Microsoft.Blinds(duration=1,bands=1, direction='up')"},
    {"Wipe", 3, 2,
     "progid:DXImageTransform.Microsoft.Blinds(duration=2,bands=1, direction='down')"},
    {"Wipe", 200, 3,
     "progid:DXImageTransform.Microsoft.Blinds(duration=3,bands=1, direction='left')"},
    {"Clock", 0, 4, "progid:DXImageTransform.Microsoft.RadialWipe(duration=4)"},
    {"Clock", 9, 5, "progid:DXImageTransform.Microsoft.RadialWipe(duration=5)"},
    {"Box", 8, 6,
     "progid:DXImageTransform.Microsoft.Iris(irisstyle='SQUARE', duration=6, motion='in')"},
    {"Box", 9, 7,
     "progid:DXImageTransform.Microsoft.Iris(irisstyle='SQUARE', duration=7, motion='out')"},
    {"Box", 0, 8,
     "progid:DXImageTransform.Microsoft.Iris(irisstyle='SQUARE', duration=8, motion='in')"},
    {"Split", 10, 9,
     "progid:DXImageTransform.Microsoft.Barn(duration=9, orientation='horizontal', motion='in')"},
    {"Split", 11, 10,
     "progid:DXImageTransform.Microsoft.Barn(duration=10, orientation='horizontal', motion='out')"},
    {"Split", 12, 11,
     "progid:DXImageTransform.Microsoft.Barn(duration=11, orientation='vertical', motion='in')"},
    {"Split", 13, 12,
     "progid:DXImageTransform.Microsoft.Barn(duration=12, orientation='vertical', motion='out')"},
    {"Split", 1, 13,
     "progid:DXImageTransform.Microsoft.Barn(duration=13, orientation='vertical', motion='out')"},
    {"Insert", 14, 14, "progid:DXImageTransform.Microsoft.Strips(duration=14, motion='leftdown')"},
    {"Insert", 15, 15, "progid:DXImageTransform.Microsoft.Strips(duration=15, motion='leftup')"},
    {"Insert", 16, 16, "progid:DXImageTransform.Microsoft.Strips(duration=16, motion='rightdown')"},
    {"Insert", 17, 17, "progid:DXImageTransform.Microsoft.Strips(duration=17, motion='rightup')"},
    {"Insert", 255, 18, "progid:DXImageTransform.Microsoft.Strips(duration=18, motion='leftdown')"},
    {"Iris", 18, 19, "progid:DXImageTransform.Microsoft.Iris(duration=19 ,motion='in')"},
    {"Iris", 19, 20, "progid:DXImageTransform.Microsoft.Iris(duration=20 ,motion='out')"},
    {"Iris", 9, 21, "progid:DXImageTransform.Microsoft.Iris(duration=21 ,motion='in')"},
    {"Spiral", 0, 22,
     "progid:DXImageTransform.Microsoft.Spiral(duration=22,GridSizeX=8,GridSizeY=32)"},
    {"Blinds", 22, 23, "progid:DXImageTransform.Microsoft.Blinds(duration=23,direction='right')"},
    {"Blinds", 23, 24, "progid:DXImageTransform.Microsoft.Blinds(duration=24,direction='down')"},
    {"Blinds", 3, 25, "progid:DXImageTransform.Microsoft.Blinds(duration=25,direction='right')"},
    {"CheckerBoard", 24, 26,
     "progid:DXImageTransform.Microsoft.CheckerBoard(duration=26,direction='right')"},
    {"CheckerBoard", 25, 27,
     "progid:DXImageTransform.Microsoft.CheckerBoard(duration=27,direction='down')"},
    {"CheckerBoard", 23, 28,
     "progid:DXImageTransform.Microsoft.CheckerBoard(duration=28,direction='right')"},
    {"Fade", 0, 2147483647, "progid:DXImageTransform.Microsoft.Fade(duration=2147483647)"},
    {"Roll", 0, -2147483647 - 1,
     "progid:DXImageTransform.Microsoft.Blinds(duration=-2147483648,bands=1, direction= 'left')"},
    {"Roll", 1, 29,
     "progid:DXImageTransform.Microsoft.Blinds(duration=29,bands=1, direction= 'left')"},
};

TEST(Transition, EachFamilyAndVariantGivesItsFilterByteForByte) {
  std::vector<PhotoItem> photos;
  for (const Golden& golden : kGolden)
    photos.push_back(MakePhoto("/p/x.jpg", "", golden.family, golden.variant, golden.duration));
  const std::vector<std::string> filters = SlideFilters(photos);
  ASSERT_EQ(filters.size(), std::size(kGolden));
  for (size_t i = 0; i < filters.size(); ++i) {
    EXPECT_EQ(filters[i], kGolden[i].filter)
        << kGolden[i].family << " variant " << kGolden[i].variant;
  }
}

// Family names in any letter case give the same filter; any other name, blanks included,
// gives one fixed filter of its own, whatever the photo's variant and duration.
TEST(Transition, NamesInAnyCaseAndTheFallback) {
  const std::vector<std::string> filters = SlideFilters({
      MakePhoto("/p/a.jpg", "", "wIPE", 3, 5),
      MakePhoto("/p/a.jpg", "", "checkerboard", 25, 5),
      MakePhoto("/p/a.jpg", "", "ROLL", 0, 5),
      MakePhoto("/p/a.jpg", "", "", 0, 5),
      MakePhoto("/p/a.jpg", "", "Wipe ", 1, 7),
      MakePhoto("/p/a.jpg", "", " Fade", 1, 9),
      MakePhoto("/p/a.jpg", "", "Dissolve", 3, 2147483647),
      MakePhoto("/p/a.jpg", "",
                "F\xc3\xa1"
                "de",
                1, -1),
  });
  ASSERT_EQ(filters.size(), 8u);
  EXPECT_EQ(filters[0],
            "progid:DXImageTransform.Microsoft.Blinds(duration=5,bands=1, direction='down')");
  EXPECT_EQ(filters[1],
            "progid:DXImageTransform.Microsoft.CheckerBoard(duration=5,direction='down')");
  EXPECT_EQ(filters[2],
            "progid:DXImageTransform.Microsoft.Blinds(duration=5,bands=1, direction= 'left')");
  for (size_t i = 3; i < filters.size(); ++i)
    EXPECT_EQ(filters[i], "progid:DXImageTransform.Microsoft.Wheel(duration=2,spokes=16)") << i;
}

}  // namespace
