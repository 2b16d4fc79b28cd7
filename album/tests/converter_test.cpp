// The generator on its own: templates, page names, the resource copy and the decoration
// bitmaps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "album_fixture.h"
#include "photo_page_converter.h"

namespace {

using namespace album_test;
using album::CPhotoPageConverter;

// Runs the generator over photos the way the export does.
void RunAlbum(std::vector<PhotoItem> items, const AlbumSettings& settings) {
  HostPhotos photos(std::move(items));
  CPhotoPageConverter converter;
  ASSERT_EQ(converter.Setup(&photos.queue, &settings, nullptr), 1);
  EXPECT_EQ(converter.WriteAlbum(), 1);
}

TEST(Templates, ReadUpToTheFirstZeroByteAndNothingWhenUnreadable) {
  TempDir dir;
  WriteFile(dir / "zero.txt", std::string("before\0after", 12));
  WriteFile(dir / "empty.txt", "");
  EXPECT_EQ(album::ReadTextFile(dir / "zero.txt"), "before");
  EXPECT_EQ(album::ReadTextFile(dir / "empty.txt"), "");
  EXPECT_EQ(album::ReadTextFile(dir / "missing.txt"), std::nullopt);
  EXPECT_EQ(album::ReadTextFile(""), std::nullopt);
  EXPECT_EQ(album::ReadTextFile(dir.path()), std::nullopt);  // a folder
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(album::ReadTextFile(dir / "fifo"), std::nullopt);  // must not block
}

// An empty template file is a template: its pages are empty and its cells hold nothing.
TEST(Templates, EmptyTemplatesGiveEmptyFilesAndEmptyCells) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  WriteFile(settings.thumbTemplatePath, "");
  WriteFile(settings.slideTemplatePath, "");
  WriteFile(settings.albumTemplatePath, "<&THUMB_TABLE&>");
  RunAlbum({MakePhoto("/p/a.jpg", "A"), MakePhoto("/p/b.jpg", "B")}, settings);
  EXPECT_EQ(ReadFile(dir / "album/album0.htm"), "<tr><td></td><td></td></tr>");
  EXPECT_TRUE(fs::exists(dir / "album/slide0.htm"));
  EXPECT_EQ(fs::file_size(dir / "album/slide0.htm"), 0u);
}

// A template that goes away between the set-up and the writing: the folders are made,
// nothing else is written, and the failure is the template's.
TEST(Templates, TemplateGoneBeforeTheWritingStopsTheAlbum) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  HostPhotos photos({MakePhoto("/p/a.jpg", "A")});
  CPhotoPageConverter converter;
  ASSERT_EQ(converter.Setup(&photos.queue, &settings, nullptr), 1);
  fs::remove(settings.slideListTemplatePath);
  EXPECT_EQ(converter.WriteAlbum(), 0);
  EXPECT_EQ(converter.Failure(), ALBUM_FAILED_TEMPLATE);
  EXPECT_EQ(ListTree(dir / "album"), (std::set<std::string>{"Picture/", "Thumb/", "Res/"}));
}

TEST(PageNames, TrailingSlashOnTheOutputFolderChangesNothing) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  SetText(settings.outputFolder, dir / "album/");
  RunAlbum({MakePhoto("/p/a.jpg", "")}, settings);
  EXPECT_EQ(ListTree(dir / "album"),
            (std::set<std::string>{"Picture/", "Thumb/", "Res/", "album0.htm", "slide0.htm",
                                   "albumlist.js", "slidelist.js"}));
}

TEST(PageNames, CaptionPlaceholdersAreFilledInTheirTurn) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  settings.columns = 1;
  settings.rows = 1;
  WriteFile(settings.thumbTemplatePath, "<&THUMB_CAPTION&>|<&THUMB_NAME&>");
  WriteFile(settings.albumTemplatePath, "<&ALBUM_TITLE&>:<&THUMB_TABLE&>");
  SetText(settings.albumTitle, "<&PAGE_INFO&> <&HOME_URL&> <&THUMB_NAME&>");
  RunAlbum({MakePhoto("/p/a.jpg",
                      "<&THUMB_NAME&> <&LINK_SLIDE&> <&THUMB_WIDTH&> <&THUMB_SIZE&> "
                      "<&INDEX_INIT&>")},
           settings);
  // The caption goes in after the thumbnail name, so its own <&THUMB_NAME&> stays; the
  // placeholders replaced later are filled in, in the cell and then in the page.
  EXPECT_EQ(ReadFile(dir / "album/album0.htm"),
            "Page 1 / Total 1 http://example.org/ <&THUMB_NAME&>:<tr><td><&THUMB_NAME&> "
            "slide0.htm 100 0*0 var index = 0|Thumb\\\\a_1.jpg</td></tr>");
}

// The album page's name goes into the slide page as a link, with '&' written as %26: a
// prefix that spells placeholders is a name like any other, and nothing in it is filled in.
TEST(PageNames, SlidePageLinksItsAlbumPageAsAUrl) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  SetText(settings.albumPagePrefix, "<&THUMB_TITLE&><&INDEX_INIT&><&DURATION_INIT&>\xC3\xA9");
  WriteFile(settings.slideTemplatePath, "<&HOME_ALBUM&>|<&THUMB_TITLE&>");
  RunAlbum({MakePhoto("/p/a.jpg", "", "", 0, 0, 7)}, settings);
  EXPECT_EQ(ReadFile(dir / "album/slide0.htm"),
            "<%26THUMB_TITLE%26><%26INDEX_INIT%26><%26DURATION_INIT%26>%C3%A90.htm|a.jpg");
  EXPECT_TRUE(fs::exists(dir / "album/<&THUMB_TITLE&><&INDEX_INIT&><&DURATION_INIT&>\xC3\xA9"
                               "0.htm"));
}

TEST(Resources, OnlyRegularFilesAreCopiedAndReplaced) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  fs::create_directories(dir / "res/sub");
  WriteFile(dir / "res/a.css", "new");
  WriteFile(dir / "res/sub/b.css", "deep");
  ASSERT_EQ(::mkfifo((dir / "res/pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "res/a.css", dir / "res/link.css");
  fs::create_directories(dir / "album/Res");
  WriteFile(dir / "album/Res/a.css", "old");
  SetText(settings.resourceFolder, dir / "res");
  RunAlbum({MakePhoto("/p/a.jpg", "")}, settings);
  EXPECT_EQ(ListTree(dir / "album/Res"), (std::set<std::string>{"a.css", "link.css"}));
  EXPECT_EQ(ReadFile(dir / "album/Res/a.css"), "new");
}

TEST(Resources, CopyOntoItselfLeavesTheFiles) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  fs::create_directories(dir / "album/Res");
  WriteFile(dir / "album/Res/a.css", "keep me");
  SetText(settings.resourceFolder, dir / "album/Res/");
  RunAlbum({MakePhoto("/p/a.jpg", "")}, settings);
  EXPECT_EQ(ReadFile(dir / "album/Res/a.css"), "keep me");
}

// An empty resource folder would name the root: nothing is copied.
TEST(Resources, EmptyFolderCopiesNothing) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  RunAlbum({MakePhoto("/p/a.jpg", "")}, settings);
  EXPECT_TRUE(fs::is_empty(dir / "album/Res"));
}

TEST(Setup, CopiesInQueueOrderAndRefusesWhatCannotBeWritten) {
  TempDir dir;
  AlbumSettings settings = MakeSettings(dir);
  HostPhotos photos({MakePhoto("/p/a.jpg", "A"), MakePhoto("/p/b.jpg", "B")});
  CPhotoPageConverter converter;
  ASSERT_EQ(converter.Setup(&photos.queue, &settings, nullptr), 1);
  ASSERT_EQ(converter.Photos().size(), 2u);
  photos.records[0].caption[0] = 'X';
  EXPECT_STREQ(converter.Photos()[0].caption, "A");
  EXPECT_STREQ(converter.Photos()[1].caption, "B");

  CPhotoPageConverter refused;
  settings.columns = 0;
  EXPECT_EQ(refused.Setup(&photos.queue, &settings, nullptr), 0);
  EXPECT_EQ(refused.Settings(), nullptr);
  EXPECT_TRUE(refused.Photos().empty());
}

}  // namespace
