// End to end, as a host: load libAlbumize.so with dlopen, call ConvertPhoto2HtmlPage and
// compare what lands on disk byte for byte.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "album_fixture.h"

namespace {

using namespace album_test;

using ConvertFn = int (*)(PhotoQueue*, const AlbumSettings*, AlbumProgressProc);

// The progress calls of one album, and what the callback does on each.
struct ProgressLog {
  std::vector<float> calls;
  std::vector<int> failures;     // the reasons of calls with ALBUM_PROGRESS_FAILED
  std::size_t cancelAtCall = 0;  // 1-based; 0: never cancel
  HostPhotos* scribbleOn = nullptr;
  AlbumSettings* scribbleSettings = nullptr;
} g_log;

int RecordProgress(float percent, int reserved) {
  if (percent == ALBUM_PROGRESS_FAILED) g_log.failures.push_back(reserved);
  else EXPECT_EQ(reserved, 0);
  g_log.calls.push_back(percent);
  // A host may change or reuse its records once the call is under way.
  if (g_log.scribbleOn != nullptr) {
    for (PhotoItem& photo : g_log.scribbleOn->records) std::memset(&photo, 'Z', sizeof photo);
  }
  if (g_log.scribbleSettings != nullptr)
    std::memset(g_log.scribbleSettings, 'Z', sizeof *g_log.scribbleSettings);
  return g_log.calls.size() == g_log.cancelAtCall ? 1 : 0;
}

class AlbumHost : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(ALBUMIZE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    convert_ = reinterpret_cast<ConvertFn>(dlsym(library_, "ConvertPhoto2HtmlPage"));
    ASSERT_NE(convert_, nullptr);
    g_log = ProgressLog{};
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
  }

  std::string Out(const std::string& name) { return dir_ / ("album/" + name); }

  // Seven photos: two pages of two rows by three columns, the second page one row of one.
  static std::vector<PhotoItem> SevenPhotos() {
    return {
        MakePhoto("/pics/beach.png", "Beach", "Fade", 0, 1, 5),
        MakePhoto("/Pics/dog.JPG", "Dog <&LINK_SLIDE&>", "wipe", 3, 2, 0),
        MakePhoto("/other/beach.png", "", "", 0, 9, -1),
        MakePhoto("/pics/noext", "N", "Spiral", 0, 3, 10),
        MakePhoto("/pics/a\"b<c>.jpg", "Q", "Box", 9, -1, 1),
        MakePhoto("/pics/p5.jpg", "P5", "Split", 10, 4, 2),
        MakePhoto("/pics/p6.jpg", "P6", "Iris", 19, 6, 3),
    };
  }

  TempDir dir_;
  void* library_ = nullptr;
  ConvertFn convert_ = nullptr;
};

const char* const kImageNames[] = {"beach_1.jpg",  "dog_2.jpg", "beach_3.jpg", "noext_4.jpg",
                                   "a_b_c__5.jpg", "p5_6.jpg",  "p6_7.jpg"};

std::string Cell(int i, const std::string& caption) {
  return "<td><a href=\"slide" + std::to_string(i) + ".htm\"><img src=\"Thumb\\\\" +
         kImageNames[i] + "\" width=100 title=\"0*0\"></a>" + caption + "</td>";
}

std::string AlbumPage(int index, const std::string& table) {
  return "<html><title>Summer</title><script>var index = " + std::to_string(index) +
         ";</script>\r\n<a href=\"http://example.org/\">Home</a>\r\n<table>" + table +
         "</table><p>Page " + std::to_string(index + 1) + " / Total 2</p>Summer</html>\r\n";
}

std::string SlidePage(int index, const std::string& title, int autoTime, int albumPage) {
  return "<title>" + title + "</title><script>var index = " + std::to_string(index) +
         "; var autotime=" + std::to_string(autoTime) + ";</script><a href=\"album" +
         std::to_string(albumPage) + ".htm\">back</a>\n";
}

const std::string kPage0 =
    AlbumPage(0, "<tr>" + Cell(0, "Beach") + Cell(1, "Dog slide1.htm") + Cell(2, "") + "</tr><tr>" +
                     Cell(3, "N") + Cell(4, "Q") + Cell(5, "P5") + "</tr>");
const std::string kPage1 = AlbumPage(1, "<tr>" + Cell(6, "P6") + "</tr>");

const std::string kSlidePages[] = {
    SlidePage(0, "beach.png", 5, 0),
    SlidePage(1, "dog.JPG", 0, 0),
    SlidePage(2, "beach.png", -1, 0),
    SlidePage(3, "noext", 10, 0),
    SlidePage(4, "a&quot;b&lt;c&gt;.jpg", 1, 0),
    SlidePage(5, "p5.jpg", 2, 0),
    SlidePage(6, "p6.jpg", 3, 1),
};

const std::string kAlbumList = "var albums = new Array(\"album0.htm\",\"album1.htm\");\n";

const std::string kSlideList =
    "var slides = new Array("
    " new Array(\"Picture\\\\beach_1.jpg\", "
    "\"progid:DXImageTransform.Microsoft.Fade(duration=1)\", \"slide0.htm\" ),\n"
    "\t new Array(\"Picture\\\\dog_2.jpg\", "
    "\"progid:DXImageTransform.Microsoft.Blinds(duration=2,bands=1, direction='down')\", "
    "\"slide1.htm\" ),\n"
    "\t new Array(\"Picture\\\\beach_3.jpg\", "
    "\"progid:DXImageTransform.Microsoft.Wheel(duration=2,spokes=16)\", \"slide2.htm\" ),\n"
    "\t new Array(\"Picture\\\\noext_4.jpg\", "
    "\"progid:DXImageTransform.Microsoft.Spiral(duration=3,GridSizeX=8,GridSizeY=32)\", "
    "\"slide3.htm\" ),\n"
    "\t new Array(\"Picture\\\\a_b_c__5.jpg\", "
    "\"progid:DXImageTransform.Microsoft.Iris(irisstyle='SQUARE', duration=-1, motion='out')\", "
    "\"slide4.htm\" ),\n"
    "\t new Array(\"Picture\\\\p5_6.jpg\", "
    "\"progid:DXImageTransform.Microsoft.Barn(duration=4, orientation='horizontal', "
    "motion='in')\", \"slide5.htm\" ),\n"
    "\t new Array(\"Picture\\\\p6_7.jpg\", "
    "\"progid:DXImageTransform.Microsoft.Iris(duration=6 ,motion='out')\", \"slide6.htm\" ));\n"
    "var enableTrans = 1;\n";

// The files of an album whose first `photos` photos and first `pages` album pages are on
// disk, with the scripts and the resource copy when `finished`.
std::set<std::string> ExpectedTree(int photos, int pages, bool finished) {
  std::set<std::string> tree = {"album/", "album/Picture/", "album/Thumb/", "album/Res/"};
  for (int i = 0; i < photos; ++i) tree.insert("album/slide" + std::to_string(i) + ".htm");
  for (int p = 0; p < pages; ++p) tree.insert("album/album" + std::to_string(p) + ".htm");
  if (finished) {
    tree.insert(
        {"album/albumlist.js", "album/slidelist.js", "album/Res/style.css", "album/Res/nav.js"});
  }
  return tree;
}

std::set<std::string> TreeOf(const TempDir& dir) {
  std::set<std::string> tree;
  for (const std::string& entry : ListTree(dir.path())) {
    if (entry.rfind("album", 0) == 0) tree.insert(entry);
  }
  return tree;
}

void AddResources(const TempDir& dir, AlbumSettings& settings) {
  fs::create_directories(dir / "res/sub");
  WriteFile(dir / "res/style.css", "body{}");
  WriteFile(dir / "res/nav.js", "var nav;");
  WriteFile(dir / "res/sub/deep.txt", "not copied");
  SetText(settings.resourceFolder, dir / "res");
}

std::vector<float> ExpectedProgress() {
  std::vector<float> calls;
  for (int i = 0; i < 7; ++i) calls.push_back(static_cast<float>(i * 100.0 / 7));
  calls.push_back(100.0f);  // the first empty cell of the last row
  calls.push_back(100.0f);  // the end
  return calls;
}

TEST_F(AlbumHost, WritesTwoPagesWithAPartialLastRow) {
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  AddResources(dir_, settings);
  EXPECT_EQ(convert_(&photos.queue, &settings, RecordProgress), 1);

  EXPECT_EQ(TreeOf(dir_), ExpectedTree(7, 2, true));
  EXPECT_EQ(ReadFile(Out("album0.htm")), kPage0);
  EXPECT_EQ(ReadFile(Out("album1.htm")), kPage1);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(ReadFile(Out("slide" + std::to_string(i) + ".htm")), kSlidePages[i]) << i;
  EXPECT_EQ(ReadFile(Out("albumlist.js")), kAlbumList);
  EXPECT_EQ(ReadFile(Out("slidelist.js")), kSlideList);
  EXPECT_EQ(ReadFile(Out("Res/style.css")), "body{}");
  EXPECT_EQ(g_log.calls, ExpectedProgress());
}

TEST_F(AlbumHost, HostChangingItsRecordsDuringTheCallChangesNothing) {
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  AddResources(dir_, settings);
  g_log.scribbleOn = &photos;
  g_log.scribbleSettings = &settings;
  convert_(&photos.queue, &settings, RecordProgress);
  EXPECT_EQ(TreeOf(dir_), ExpectedTree(7, 2, true));
  EXPECT_EQ(ReadFile(Out("album0.htm")), kPage0);
  EXPECT_EQ(ReadFile(Out("slide4.htm")), kSlidePages[4]);
  EXPECT_EQ(ReadFile(Out("slidelist.js")), kSlideList);
}

TEST_F(AlbumHost, CancelLeavesWhatWasWrittenBeforeTheCall) {
  struct Case {
    std::size_t call;
    int photos, pages;
    bool finished;
  } cases[] = {
      {1, 0, 0, false},  // before the first photo
      {2, 1, 0, false}, {6, 5, 0, false},
      {7, 6, 1, false},  // before the first photo of the second page
      {8, 7, 1, false},  // at the first empty cell: the last page is not written
      {9, 7, 2, true},   // the final call cannot cancel
  };
  for (const Case& c : cases) {
    TempDir dir;
    HostPhotos photos(SevenPhotos());
    AlbumSettings settings = MakeSettings(dir);
    AddResources(dir, settings);
    g_log = ProgressLog{};
    g_log.cancelAtCall = c.call;
    EXPECT_EQ(convert_(&photos.queue, &settings, RecordProgress), 1);
    EXPECT_EQ(TreeOf(dir), ExpectedTree(c.photos, c.pages, c.finished)) << "call " << c.call;
    std::vector<float> expected = ExpectedProgress();
    expected.resize(c.call);
    EXPECT_EQ(g_log.calls, expected) << "call " << c.call;
    if (c.pages > 0) {
      EXPECT_EQ(ReadFile(dir / "album/album0.htm"), kPage0);
    }
  }
}

TEST_F(AlbumHost, WithoutCallbackTheAlbumIsWhole) {
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  AddResources(dir_, settings);
  convert_(&photos.queue, &settings, nullptr);
  EXPECT_EQ(TreeOf(dir_), ExpectedTree(7, 2, true));
  EXPECT_EQ(ReadFile(Out("slidelist.js")), kSlideList);
}

// Only a row that runs out of photos gets the extra call for its first empty cell; a full
// last row, on a full or a partial page, does not.
TEST_F(AlbumHost, ProgressAndPagesForEveryShapeOfTheLastPage) {
  struct Case {
    uint32_t photos, rows, columns;
    int pages;
    bool emptyCellCall;
  } cases[] = {
      {12, 2, 3, 2, false},  // both pages full
      {9, 2, 3, 2, false},   // last page one full row
      {4, 1, 4, 1, false},   // 0, 25, 50, 75, then the end
      {5, 3, 2, 1, true},    // third row holds one photo
      {7, 2, 3, 2, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    HostPhotos photos(std::vector<PhotoItem>(c.photos, MakePhoto("/pics/p.jpg", "")));
    AlbumSettings settings = MakeSettings(dir);
    settings.rows = c.rows;
    settings.columns = c.columns;
    g_log = ProgressLog{};
    convert_(&photos.queue, &settings, RecordProgress);
    std::vector<float> expected;
    for (uint32_t i = 0; i < c.photos; ++i)
      expected.push_back(static_cast<float>(i * 100.0 / c.photos));
    if (c.emptyCellCall) expected.push_back(100.0f);
    expected.push_back(100.0f);
    EXPECT_EQ(g_log.calls, expected) << c.photos << " photos";
    const std::string total = " / Total " + std::to_string(c.pages) + "<";
    for (int p = 0; p < c.pages; ++p) {
      EXPECT_NE(ReadFile(dir / ("album/album" + std::to_string(p) + ".htm")).find(total),
                std::string::npos)
          << c.photos << " photos, page " << p;
    }
    EXPECT_FALSE(fs::exists(dir / ("album/album" + std::to_string(c.pages) + ".htm")));
  }
}

TEST_F(AlbumHost, OnePhotoInARowOfTwo) {
  HostPhotos photos({MakePhoto("/pics/one.jpg", "One")});
  AlbumSettings settings = MakeSettings(dir_);
  settings.rows = 1;
  settings.columns = 2;
  settings.enableTransitions = 0;
  convert_(&photos.queue, &settings, RecordProgress);
  EXPECT_EQ(g_log.calls, (std::vector<float>{0.0f, 100.0f, 100.0f}));
  EXPECT_EQ(ReadFile(Out("slidelist.js")),
            "var slides = new Array( new Array(\"Picture\\\\one_1.jpg\", "
            "\"progid:DXImageTransform.Microsoft.Wheel(duration=2,spokes=16)\", "
            "\"slide0.htm\" ));\nvar enableTrans = 0;\n");
  EXPECT_NE(ReadFile(Out("album0.htm")).find("var index = 0;"), std::string::npos);
  EXPECT_NE(ReadFile(Out("album0.htm")).find("Page 1 / Total 1"), std::string::npos);

  // With one column the row is full after the photo: no call for an empty cell.
  TempDir other;
  settings = MakeSettings(other);
  settings.columns = 1;
  g_log = ProgressLog{};
  convert_(&photos.queue, &settings, RecordProgress);
  EXPECT_EQ(g_log.calls, (std::vector<float>{0.0f, 100.0f}));
}

// Settings from which no album can be made: nothing is written, the host hears why, and
// the call returns 1.
TEST_F(AlbumHost, UnusableSettingsWriteNothing) {
  HostPhotos photos(SevenPhotos());
  using Change = void (*)(AlbumSettings&);
  const std::pair<const char*, Change> cases[] = {
      {"rows 0", [](AlbumSettings& s) { s.rows = 0; }},
      {"columns 0", [](AlbumSettings& s) { s.columns = 0; }},
      {"page size beyond 32 bits", [](AlbumSettings& s) { s.rows = s.columns = 65536; }},
      {"picture width 0", [](AlbumSettings& s) { s.pictureWidth = 0; }},
      {"picture height negative", [](AlbumSettings& s) { s.pictureHeight = -480; }},
      {"picture width 65536", [](AlbumSettings& s) { s.pictureWidth = 65536; }},
      {"thumb width 0", [](AlbumSettings& s) { s.thumbWidth = 0; }},
      {"thumb height beyond 16 bits", [](AlbumSettings& s) { s.thumbHeight = 0x10050; }},
      // Sides a JPEG file cannot have, and boxes past the bitmap layer's pixel limit.
      {"picture width 65501", [](AlbumSettings& s) { s.pictureWidth = 65501; }},
      {"picture height 65535", [](AlbumSettings& s) { s.pictureHeight = 65535; }},
      {"picture box of 4 G pixels",
       [](AlbumSettings& s) { s.pictureWidth = s.pictureHeight = 65500; }},
      {"framed thumb wider than 65500", [](AlbumSettings& s) { s.thumbWidth = 65491; }},
      {"framed thumb past the pixel limit",
       [](AlbumSettings& s) { s.thumbWidth = s.thumbHeight = 8183; }},
      // Page prefixes that would put pages outside the output folder.
      {"album prefix with a slash",
       [](AlbumSettings& s) { SetText(s.albumPagePrefix, "sub/album"); }},
      {"slide prefix going up", [](AlbumSettings& s) { SetText(s.slidePagePrefix, "../slide"); }},
      {"slide prefix with a backslash",
       [](AlbumSettings& s) { SetText(s.slidePagePrefix, "..\\s"); }},
      // Page prefixes that would break every link to the pages and the scripts.
      {"album prefix with #", [](AlbumSettings& s) { SetText(s.albumPagePrefix, "a#"); }},
      {"album prefix with ?", [](AlbumSettings& s) { SetText(s.albumPagePrefix, "a?"); }},
      {"album prefix with %", [](AlbumSettings& s) { SetText(s.albumPagePrefix, "a%41"); }},
      {"album prefix with a double quote",
       [](AlbumSettings& s) { SetText(s.albumPagePrefix, "a\""); }},
      {"slide prefix with a single quote",
       [](AlbumSettings& s) { SetText(s.slidePagePrefix, "s'"); }},
      {"slide prefix with a backslash alone",
       [](AlbumSettings& s) { SetText(s.slidePagePrefix, "s\\"); }},
      {"slide prefix with a tab", [](AlbumSettings& s) { SetText(s.slidePagePrefix, "s\t"); }},
      {"slide prefix with DEL", [](AlbumSettings& s) { SetText(s.slidePagePrefix, "s\x7F"); }},
      {"album prefix in Latin-1",
       [](AlbumSettings& s) { SetText(s.albumPagePrefix, "\xE9t\xE9"); }},
      {"album prefix cut inside a character",
       [](AlbumSettings& s) { SetText(s.albumPagePrefix, "a\xC3"); }},
      // Page prefixes that give an album page and a slide page the same name.
      {"equal prefixes", [](AlbumSettings& s) { SetText(s.slidePagePrefix, "album"); }},
      {"album prefix is the slide prefix and digits",  // s10.htm: album page 0, slide 10
       [](AlbumSettings& s) { SetText(s.albumPagePrefix, "s1"), SetText(s.slidePagePrefix, "s"); }},
      {"slide prefix is the album prefix and digits",
       [](AlbumSettings& s) { SetText(s.slidePagePrefix, "album25"); }},
      {"empty album prefix and a number",
       [](AlbumSettings& s) { SetText(s.albumPagePrefix, ""), SetText(s.slidePagePrefix, "7"); }},
  };
  for (const auto& [name, change] : cases) {
    AlbumSettings settings = MakeSettings(dir_);
    change(settings);
    g_log = ProgressLog{};
    EXPECT_EQ(convert_(&photos.queue, &settings, RecordProgress), 1) << name;
    EXPECT_EQ(TreeOf(dir_), std::set<std::string>{}) << name;
    EXPECT_EQ(g_log.calls, std::vector<float>{ALBUM_PROGRESS_FAILED}) << name;
    EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_SETTINGS}) << name;
  }
  // The largest boxes that can be served are taken.
  // Prefixes that never meet: numbers have no leading zeros, and names are bytes.
  for (auto change : {+[](AlbumSettings& s) { s.pictureWidth = 65500, s.pictureHeight = 1024; },
                      +[](AlbumSettings& s) { s.thumbWidth = 8182, s.thumbHeight = 8182; },
                      +[](AlbumSettings& s) { SetText(s.albumPagePrefix, "..album"); },
                      +[](AlbumSettings& s) { SetText(s.albumPagePrefix, "slide0"); },
                      +[](AlbumSettings& s) { SetText(s.albumPagePrefix, "slide1a"); },
                      +[](AlbumSettings& s) { SetText(s.albumPagePrefix, "Slide"); },
                      +[](AlbumSettings& s) { SetText(s.albumPagePrefix, "\xC3\xA9t\xC3\xA9 "); },
                      +[](AlbumSettings& s) { SetText(s.slidePagePrefix, "s&t-(1)"); }}) {
    TempDir dir;
    AlbumSettings settings = MakeSettings(dir);
    change(settings);
    g_log = ProgressLog{};
    convert_(&photos.queue, &settings, RecordProgress);
    EXPECT_TRUE(g_log.failures.empty());
    EXPECT_EQ(g_log.calls.back(), 100.0f);
  }
  AlbumSettings settings = MakeSettings(dir_);
  settings.rows = 65535;
  settings.columns = 65537;  // 4294967295 photos per page still fits
  convert_(&photos.queue, &settings, nullptr);
  EXPECT_TRUE(fs::exists(Out("album0.htm")));
}

// A template that cannot be read would give empty pages that pass for an album: nothing
// is written, and the host hears why instead of the closing 100.
TEST_F(AlbumHost, UnreadableTemplateWritesNothing) {
  HostPhotos photos(SevenPhotos());
  using Change = void (*)(AlbumSettings&, const TempDir&);
  const std::pair<const char*, Change> cases[] = {
      {"album template missing",
       [](AlbumSettings& s, const TempDir& d) { SetText(s.albumTemplatePath, d / "none"); }},
      {"slide template path empty",
       [](AlbumSettings& s, const TempDir&) { SetText(s.slideTemplatePath, ""); }},
      {"thumbnail template a folder",
       [](AlbumSettings& s, const TempDir& d) { SetText(s.thumbTemplatePath, d.path()); }},
      {"album list template a FIFO",
       [](AlbumSettings& s, const TempDir& d) {
         ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
         SetText(s.albumListTemplatePath, d / "fifo");
       }},
      {"slide list template missing",
       [](AlbumSettings& s, const TempDir& d) { SetText(s.slideListTemplatePath, d / "none"); }},
  };
  for (const auto& [name, change] : cases) {
    TempDir dir;
    AlbumSettings settings = MakeSettings(dir);
    change(settings, dir);
    g_log = ProgressLog{};
    EXPECT_EQ(convert_(&photos.queue, &settings, RecordProgress), 1) << name;
    EXPECT_EQ(TreeOf(dir), std::set<std::string>{}) << name;
    EXPECT_EQ(g_log.calls, std::vector<float>{ALBUM_PROGRESS_FAILED}) << name;
    EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_TEMPLATE}) << name;
  }
}

// Whatever stands at an output name (a FIFO, a symbolic link to one) is replaced, never
// opened: the call returns and the album is whole. The FIFO at the picture name of a
// photo that does not load is removed.
TEST_F(AlbumHost, FifosAtOutputNamesAreReplacedNotOpened) {
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  AddResources(dir_, settings);
  fs::create_directories(dir_ / "album/Res");
  fs::create_directories(dir_ / "album/Picture");
  for (const char* name : {"album0.htm", "slide3.htm", "albumlist.js", "slidelist.js",
                           "Res/style.css", "Picture/beach_1.jpg", "elsewhere"})
    ASSERT_EQ(::mkfifo(Out(name).c_str(), 0600), 0) << name;
  fs::create_symlink(Out("elsewhere"), Out("slide1.htm"));
  ::alarm(60);  // a blocked open would otherwise hang the test run
  convert_(&photos.queue, &settings, RecordProgress);
  ::alarm(0);
  fs::remove(Out("elsewhere"));
  EXPECT_EQ(TreeOf(dir_), ExpectedTree(7, 2, true));
  EXPECT_EQ(ReadFile(Out("album0.htm")), kPage0);
  EXPECT_EQ(ReadFile(Out("slide1.htm")), kSlidePages[1]);
  EXPECT_EQ(ReadFile(Out("slide3.htm")), kSlidePages[3]);
  EXPECT_EQ(ReadFile(Out("albumlist.js")), kAlbumList);
  EXPECT_EQ(ReadFile(Out("slidelist.js")), kSlideList);
  EXPECT_EQ(ReadFile(Out("Res/style.css")), "body{}");
  EXPECT_FALSE(fs::is_symlink(Out("slide1.htm")));
  EXPECT_EQ(g_log.calls, ExpectedProgress());
}

TEST_F(AlbumHost, NullOrEmptyInputsWriteNothing) {
  HostPhotos photos(SevenPhotos());
  HostPhotos none({});
  AlbumSettings settings = MakeSettings(dir_);
  EXPECT_EQ(convert_(&photos.queue, nullptr, RecordProgress), 1);
  EXPECT_EQ(convert_(nullptr, &settings, RecordProgress), 1);
  EXPECT_EQ(convert_(&none.queue, &settings, RecordProgress), 1);
  EXPECT_FALSE(fs::exists(Out("")));
  EXPECT_TRUE(g_log.calls.empty());
}

// An empty output folder would put the album at the root of the file system.
TEST_F(AlbumHost, EmptyOutputFolderWritesNothing) {
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  SetText(settings.outputFolder, "");
  std::string cwd = fs::current_path();
  fs::create_directory(dir_ / "cwd");
  fs::current_path(dir_ / "cwd");
  convert_(&photos.queue, &settings, RecordProgress);
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir_ / "cwd"));
  EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_SETTINGS});
}

// An output folder whose parent does not exist: no photo is worked on, nothing is
// written, and the host hears why instead of the closing 100.
TEST_F(AlbumHost, OutputFolderThatCannotBeMadeStopsBeforeThePhotos) {
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  SetText(settings.outputFolder, dir_ / "no-parent/album");
  EXPECT_EQ(convert_(&photos.queue, &settings, RecordProgress), 1);
  EXPECT_FALSE(fs::exists(dir_ / "no-parent"));
  EXPECT_EQ(g_log.calls, std::vector<float>{ALBUM_PROGRESS_FAILED});
  EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_OUTPUT_FOLDER});

  // A file standing where "Picture" should be made.
  TempDir other;
  settings = MakeSettings(other);
  fs::create_directory(other / "album");
  WriteFile(other / "album/Picture", "a file");
  g_log = ProgressLog{};
  convert_(&photos.queue, &settings, RecordProgress);
  EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_OUTPUT_FOLDER});
  EXPECT_FALSE(fs::exists(other / "album/slide0.htm"));
}

// A disk that fills up: a file size limit makes every write past 400 bytes fail, as a
// full disk would. The slide pages fit, the first album page does not: it is removed,
// not left empty or cut, the album stops there and the host hears of it.
TEST_F(AlbumHost, WriteFailureRemovesTheFileAndStops) {
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  AddResources(dir_, settings);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 400;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  convert_(&photos.queue, &settings, RecordProgress);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(TreeOf(dir_), ExpectedTree(6, 0, false));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ReadFile(Out("slide" + std::to_string(i) + ".htm")), kSlidePages[i]) << i;
  std::vector<float> expected = ExpectedProgress();
  expected.resize(6);
  expected.push_back(ALBUM_PROGRESS_FAILED);
  EXPECT_EQ(g_log.calls, expected);
  EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_WRITE});
}

// A template of 3 MB that holds a placeholder 200,000 times would make a page of more
// than 100 MB: the album stops before it builds it, and the host hears of it.
TEST_F(AlbumHost, TemplateBlowUpStopsInsteadOfEatingMemory) {
  HostPhotos photos(SevenPhotos());
  Templates templates;
  templates.album.clear();
  for (int i = 0; i < 200000; ++i) templates.album += "<&THUMB_TABLE&>";
  AlbumSettings settings = MakeSettings(dir_, templates);
  convert_(&photos.queue, &settings, RecordProgress);
  EXPECT_FALSE(fs::exists(Out("album0.htm")));
  EXPECT_FALSE(fs::exists(Out("slidelist.js")));
  EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_TOO_LARGE});
  EXPECT_EQ(g_log.calls.back(), ALBUM_PROGRESS_FAILED);

  // Every cell blown up: the table outgrows the bound after a few photos.
  TempDir other;
  templates = Templates{};
  for (int i = 0; i < 100000; ++i) templates.thumb += "<&THUMB_NAME&><&THUMB_CAPTION&>";
  settings = MakeSettings(other, templates);
  g_log = ProgressLog{};
  HostPhotos many(std::vector<PhotoItem>(40, MakePhoto("/pics/p.jpg", "a caption")));
  settings.rows = settings.columns = 10;
  convert_(&many.queue, &settings, RecordProgress);
  EXPECT_FALSE(fs::exists(other / "album/album0.htm"));
  EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_TOO_LARGE});
}

// A host path longer than any fixed buffer, in fields filled to their last byte.
TEST_F(AlbumHost, FullLengthFieldsWithoutTerminator) {
  std::string deep = dir_.path();
  while (deep.size() < 260) deep += "/deeper-folder-name";
  fs::create_directories(deep);
  HostPhotos photos({MakePhoto("/pics/x.jpg", "")});
  AlbumSettings settings = MakeSettings(dir_);
  std::string out = deep.substr(0, 260);
  ASSERT_EQ(out.size(), 260u);
  std::memcpy(settings.outputFolder, out.data(), 260);  // no terminator
  // The next field starts right after; it must not run into the prefix.
  SetText(settings.slidePagePrefix, "s");
  if (out.back() == '/') out.pop_back();
  // 260 bytes of prefix make no page name (at most 255 bytes): refused up front.
  std::memset(settings.albumPagePrefix, 'a', 260);
  convert_(&photos.queue, &settings, RecordProgress);
  EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_SETTINGS});
  EXPECT_FALSE(fs::exists(out));
  SetText(settings.albumPagePrefix, std::string(250, 'a'));
  convert_(&photos.queue, &settings, nullptr);
  EXPECT_TRUE(fs::exists(out + "/" + std::string(250, 'a') + "0.htm"));
  EXPECT_TRUE(fs::exists(out + "/s0.htm"));
  EXPECT_TRUE(fs::exists(out + "/slidelist.js"));
}

// A real browser's view of page prefixes: every prefix the album takes makes pager, cell
// and back links that Chromium resolves to the album's own pages, under templates that
// declare windows-1252 and with the pager built through innerHTML from the scripts;
// every other prefix is refused before anything is written.
TEST_F(AlbumHost, PrefixesMakeLinksABrowserFollowsOrAreRefused) {
  struct Case {
    std::string album, slide;
    bool taken;
    int photos = 4;
  };
  const std::string a250(250, 'a'), a251(251, 'a'), s249(249, 's'), s250(250, 's');
  const Case cases[] = {
      {"album", "slide", true},  // the usual prefixes
      {"caf\xC3\xA9 ", "diapo \xC3\xA9", true},
      {"a&amp;", "&quot;x", true},  // would be character references: written as %26
      {"a&lt.", "s&", true},
      {"1:", "x y:", true},  // no scheme: a scheme starts with a letter and has no blank
      {"<b>`{}|^", "..", true},
      {"", "s", true},
      {a250, s249, true, 11},      // 250 a + "5.htm", 249 s + "10.htm": 255 bytes each
      {" album", "slide", false},  // a browser strips a leading blank
      {"album", " slide", false},
      {"a:", "slide", false},  // URL schemes make absolute links
      {"C:x", "slide", false},
      {"album", "javascript:", false},
      {"http:", "slide", false},
      {"album", "file:", false},
      {"album", "s-1.+x:y", false},
      {a251, "slide", false},      // no room for a number and ".htm" in 255 bytes
      {"album", s250, false, 11},  // "10.htm" does not fit, "9.htm" would
  };
  const bool chromium = !CommandOutput("chromium --version 2>/dev/null").empty();
  const char* ci = std::getenv("CI");
  if (!chromium && ci != nullptr && std::string(ci) == "true") FAIL() << "chromium is missing";

  Templates templates;
  const std::string head =
      "<html><head><meta charset=\"windows-1252\"><script src=\"albumlist.js\"></script>"
      "<script src=\"slidelist.js\"></script><script><&INDEX_INIT&>;</script></head><body>";
  const std::string dumpLinks =
      "document.body.setAttribute('data-links', Array.from(document.links, a => "
      "a.href).join(' '));\n</script></body></html>\n";
  templates.album = head +
                    "<table><&THUMB_TABLE&></table><span id=\"pager\"></span><script>\n"
                    "var pager = document.getElementById('pager');\n"
                    "if (index > 0) pager.innerHTML += '<a href=\"' + albums[index - 1] + "
                    "'\">Previous</a> ';\n"
                    "if (index + 1 < albums.length) pager.innerHTML += '<a href=\"' + "
                    "albums[index + 1] + '\">Next</a>';\n" +
                    dumpLinks;
  templates.thumb = "<a href=\"<&LINK_SLIDE&>\">slide</a>";
  templates.slide = head +
                    "<a href=\"<&HOME_ALBUM&>\">back</a><span id=\"pager\"></span><script>\n"
                    "var pager = document.getElementById('pager');\n"
                    "if (index > 0) pager.innerHTML += '<a href=\"' + slides[index - 1][2] + "
                    "'\">Previous</a> ';\n"
                    "if (index + 1 < slides.length) pager.innerHTML += '<a href=\"' + "
                    "slides[index + 1][2] + '\">Next</a>';\n" +
                    dumpLinks;
  for (const Case& c : cases) {
    const std::string label = "album prefix \"" + c.album + "\", slide prefix \"" + c.slide + "\"";
    TempDir dir;
    AlbumSettings settings = MakeSettings(dir, templates);
    settings.rows = 1;
    settings.columns = 2;
    SetText(settings.albumPagePrefix, c.album);
    SetText(settings.slidePagePrefix, c.slide);
    HostPhotos photos(std::vector<PhotoItem>(c.photos, MakePhoto("/pics/none.jpg", "")));
    g_log = ProgressLog{};
    convert_(&photos.queue, &settings, RecordProgress);
    if (!c.taken) {
      EXPECT_FALSE(fs::exists(dir / "album")) << label;
      EXPECT_EQ(g_log.failures, std::vector<int>{ALBUM_FAILED_SETTINGS}) << label;
      continue;
    }
    ASSERT_TRUE(g_log.failures.empty()) << label;
    if (!chromium) continue;
    // Album page 0 links slides 0 and 1 and album page 1; slide 1 links album page 0 and
    // slides 0 and 2. Each link must reach exactly that file of the album.
    const std::string folder = "file://" + dir / "album/";
    const std::pair<std::string, std::vector<std::string>> pages[] = {
        {c.album + "0.htm", {c.slide + "0.htm", c.slide + "1.htm", c.album + "1.htm"}},
        {c.slide + "1.htm", {c.album + "0.htm", c.slide + "0.htm", c.slide + "2.htm"}},
    };
    for (const auto& [page, targets] : pages) {
      const std::string dumped = DumpDom(dir / ("album/" + page), dir / "profile");
      std::vector<std::string> reached;
      std::istringstream links(Attribute(dumped, "data-links"));
      for (std::string link; links >> link;) reached.push_back(PercentDecoded(link));
      std::vector<std::string> want;
      for (const std::string& target : targets) want.push_back(folder + target);
      EXPECT_EQ(reached, want) << label << ", on " << page;
    }
  }
  if (!chromium) GTEST_SKIP() << "chromium is not installed: links not followed";
}

// The scripts the album writes are plain JavaScript that defines what the pages use.
TEST_F(AlbumHost, ScriptsLoadInNode) {
  if (std::system("node --version > /dev/null 2>&1") != 0) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "node is missing";
    GTEST_SKIP() << "node is not installed";
  }
  HostPhotos photos(SevenPhotos());
  AlbumSettings settings = MakeSettings(dir_);
  convert_(&photos.queue, &settings, nullptr);
  const std::string script = dir_ / "load.js";
  WriteFile(script,
            "const fs = require('fs'), vm = require('vm');\n"
            "const context = vm.createContext({});\n"
            "for (const f of process.argv.slice(2))\n"
            "  vm.runInContext(fs.readFileSync(f, 'latin1'), context);\n"
            "const out = [context.albums.join(','), String(context.enableTrans)];\n"
            "for (const s of context.slides) out.push(s.join('|'));\n"
            "fs.writeFileSync(process.argv[2] + '.out', out.join('\\n'));\n");
  const std::string command =
      "node " + script + " " + Out("albumlist.js") + " " + Out("slidelist.js");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(Out("albumlist.js.out")),
            "album0.htm,album1.htm\n"
            "1\n"
            "Picture\\beach_1.jpg|progid:DXImageTransform.Microsoft.Fade(duration=1)|slide0.htm\n"
            "Picture\\dog_2.jpg|progid:DXImageTransform.Microsoft.Blinds(duration=2,bands=1, "
            "direction='down')|slide1.htm\n"
            "Picture\\beach_3.jpg|progid:DXImageTransform.Microsoft.Wheel(duration=2,"
            "spokes=16)|slide2.htm\n"
            "Picture\\noext_4.jpg|progid:DXImageTransform.Microsoft.Spiral(duration=3,"
            "GridSizeX=8,GridSizeY=32)|slide3.htm\n"
            "Picture\\a_b_c__5.jpg|progid:DXImageTransform.Microsoft.Iris(irisstyle='SQUARE', "
            "duration=-1, motion='out')|slide4.htm\n"
            "Picture\\p5_6.jpg|progid:DXImageTransform.Microsoft.Barn(duration=4, "
            "orientation='horizontal', motion='in')|slide5.htm\n"
            "Picture\\p6_7.jpg|progid:DXImageTransform.Microsoft.Iris(duration=6 ,"
            "motion='out')|slide6.htm");
}

}  // namespace
