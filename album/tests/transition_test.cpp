// What a slide gets as its transition: each photo's filter, read back from the album's
// slide list and parsed the way the browser reads a filter (a name and key=value
// parameters): the filter a family names, what each variant changes, the photo's own
// duration, letter case, and the fixed fallback for any other name.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "album_fixture.h"
#include "photo_page_converter.h"

namespace {

using namespace album_test;

struct Filter {
  std::string name;
  std::map<std::string, std::string> params;  // values without quotes
  bool operator<(const Filter& other) const {
    return std::tie(name, params) < std::tie(other.name, other.params);
  }
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string{} : text.substr(first, last - first + 1);
}

// "progid:DXImageTransform.Microsoft.Name(key=value, key='word')"; nothing when the text
// is not in that form.
std::optional<Filter> Parse(const std::string& text) {
  const std::string prefix = "progid:DXImageTransform.Microsoft.";
  const size_t open = text.find('(');
  if (text.rfind(prefix, 0) != 0 || open == std::string::npos || text.back() != ')')
    return std::nullopt;
  Filter filter{text.substr(prefix.size(), open - prefix.size()), {}};
  std::string list = text.substr(open + 1, text.size() - open - 2);
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(start, comma - start);
    const size_t equals = item.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::string value = Trimmed(item.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
      value = value.substr(1, value.size() - 2);
    filter.params[Trimmed(item.substr(0, equals))] = value;
    start = comma + 1;
  }
  return filter;
}

// The filter of every slide of the album, in slide order.
std::vector<Filter> SlideFilters(const std::vector<PhotoItem>& photos) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  HostPhotos host(photos);
  album::CPhotoPageConverter converter;
  EXPECT_EQ(converter.Setup(&host.queue, &settings, nullptr), 1);
  EXPECT_EQ(converter.WriteAlbum(), 1);
  // Each entry: new Array("picture", "filter", "slide page" )
  const std::string list = ReadFile(dir / "album/slidelist.js");
  std::vector<Filter> filters;
  for (size_t at = list.find("new Array(\"", 1); at != std::string::npos;
       at = list.find("new Array(\"", at + 1)) {
    const size_t start = list.find("\", \"", at) + 4;
    const std::optional<Filter> filter = Parse(list.substr(start, list.find('"', start) - start));
    EXPECT_TRUE(filter) << list.substr(at, 120);
    filters.push_back(filter.value_or(Filter{}));
  }
  EXPECT_EQ(filters.size(), photos.size());
  return filters;
}

struct Family {
  const char* name;
  const char* filter;                                          // the browser filter it names
  std::map<std::string, std::string> fixed;                    // parameters every variant sets
  std::map<int, std::map<std::string, std::string>> variants;  // what a variant changes
  std::map<std::string, std::string> otherwise;                // every other variant
};

const Family kFamilies[] = {
    {"Wipe",
     "Blinds",
     {{"bands", "1"}},
     {{0, {{"direction", "left"}}},
      {1, {{"direction", "right"}}},
      {2, {{"direction", "up"}}},
      {3, {{"direction", "down"}}}},
     {{"direction", "left"}}},
    {"Clock", "RadialWipe", {}, {}, {}},
    {"Box",
     "Iris",
     {{"irisstyle", "SQUARE"}},
     {{8, {{"motion", "in"}}}, {9, {{"motion", "out"}}}},
     {{"motion", "in"}}},
    {"Split",
     "Barn",
     {},
     {{10, {{"orientation", "horizontal"}, {"motion", "in"}}},
      {11, {{"orientation", "horizontal"}, {"motion", "out"}}},
      {12, {{"orientation", "vertical"}, {"motion", "in"}}},
      {13, {{"orientation", "vertical"}, {"motion", "out"}}}},
     {{"orientation", "vertical"}, {"motion", "out"}}},
    {"Insert",
     "Strips",
     {},
     {{14, {{"motion", "leftdown"}}},
      {15, {{"motion", "leftup"}}},
      {16, {{"motion", "rightdown"}}},
      {17, {{"motion", "rightup"}}}},
     {{"motion", "leftdown"}}},
    {"Iris", "Iris", {}, {{18, {{"motion", "in"}}}, {19, {{"motion", "out"}}}}, {{"motion", "in"}}},
    {"Spiral", "Spiral", {{"GridSizeX", "8"}, {"GridSizeY", "32"}}, {}, {}},
    {"Blinds",
     "Blinds",
     {},
     {{22, {{"direction", "right"}}}, {23, {{"direction", "down"}}}},
     {{"direction", "right"}}},
    {"CheckerBoard",
     "CheckerBoard",
     {},
     {{24, {{"direction", "right"}}}, {25, {{"direction", "down"}}}},
     {{"direction", "right"}}},
    {"Fade", "Fade", {}, {}, {}},
    {"Roll", "Blinds", {{"bands", "1"}, {"direction", "left"}}, {}, {}},
};

// Every family with every variant code it knows, a few it does not, and the photo's own
// duration (each photo another): the filter it names, with the parameters the variant
// sets, and nothing else.
TEST(Transition, EachFamilyAndVariantGivesItsFilter) {
  const int codes[] = {0,  1,  2,  3,  4,  8,  9,  10, 11, 12, 13,  14,
                       15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 200, 255};
  std::vector<PhotoItem> photos;
  std::vector<std::map<std::string, std::string>> expected;
  std::vector<std::string> names;
  int duration = -3;
  for (const Family& family : kFamilies) {
    for (int code : codes) {
      std::map<std::string, std::string> params = family.fixed;
      const auto variant = family.variants.find(code);
      for (const auto& [key, value] :
           variant != family.variants.end() ? variant->second : family.otherwise)
        params[key] = value;
      params["duration"] = std::to_string(duration);
      photos.push_back(MakePhoto("/p/x.jpg", "", family.name, code, duration++));
      expected.push_back(params);
      names.push_back(family.filter);
    }
  }
  const std::vector<Filter> filters = SlideFilters(photos);
  ASSERT_EQ(filters.size(), photos.size());
  for (size_t i = 0; i < filters.size(); ++i) {
    SCOPED_TRACE(::testing::Message()
                 << photos[i].transitionName << " variant " << int{photos[i].transitionVariant});
    EXPECT_EQ(filters[i].name, names[i]);
    EXPECT_EQ(filters[i].params, expected[i]);
  }
}

// Family names in any letter case give the same filter; any other name, blanks included,
// gives one fixed filter of its own, whatever the photo's variant and duration.
TEST(Transition, NamesInAnyCaseAndTheFallback) {
  const std::vector<Filter> filters = SlideFilters({
      MakePhoto("/p/a.jpg", "", "Wipe", 3, 5),
      MakePhoto("/p/a.jpg", "", "wIPE", 3, 5),
      MakePhoto("/p/a.jpg", "", "CHECKERBOARD", 25, 5),
      MakePhoto("/p/a.jpg", "", "checkerboard", 25, 5),
      MakePhoto("/p/a.jpg", "", "", 0, 5),
      MakePhoto("/p/a.jpg", "", "Wipe ", 1, 7),
      MakePhoto("/p/a.jpg", "", " Fade", 1, 9),
      MakePhoto("/p/a.jpg", "", "Dissolve", 3, 2147483647),
      MakePhoto("/p/a.jpg", "",
                "F\xc3\xa1"
                "de",
                1, -1),
  });
  ASSERT_EQ(filters.size(), 9u);
  EXPECT_EQ(filters[0].params, filters[1].params);
  EXPECT_EQ(filters[0].name, filters[1].name);
  EXPECT_EQ(filters[2].params, filters[3].params);
  const Filter fallback{"Wheel", {{"duration", "2"}, {"spokes", "16"}}};
  for (size_t i = 4; i < filters.size(); ++i) {
    EXPECT_EQ(filters[i].name, fallback.name) << i;
    EXPECT_EQ(filters[i].params, fallback.params) << i;
  }
}

}  // namespace
