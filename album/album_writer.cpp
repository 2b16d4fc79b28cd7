// The writing loop: album pages with their thumbnail tables, the two script lists, the
// resource copy, and progress reports that let the host cancel.
#include "photo_page_converter.h"
#include "text_utils.h"

namespace album {

namespace {

// The pieces of the two script lists, byte for byte: pages and scripts parse them.
constexpr const char* kAlbumsOpen = "var albums = new Array(";
constexpr const char* kSlidesOpen = "var slides = new Array(";
constexpr const char* kListClose = ");";
constexpr const char* kFirstSlideOpener = " new Array(\"";
constexpr const char* kNextSlideOpener = ",\n\t new Array(\"";
constexpr const char* kSlideSeparator = "\", \"";
constexpr const char* kSlideClose = "\" )";

std::string AlbumEntry(std::int32_t page, const std::string& name) {
  return (page == 0 ? "\"" : ",\"") + name + "\"";
}

std::string SlideEntry(std::uint32_t index, const std::string& picture, const std::string& filter,
                       const std::string& slidePage) {
  return (index == 0 ? kFirstSlideOpener : kNextSlideOpener) + picture + kSlideSeparator + filter +
         kSlideSeparator + slidePage + kSlideClose;
}

}  // namespace

void CPhotoPageConverter::ReportProgress(float percent, bool& cancelled) const {
  if (progress_ != nullptr && progress_(percent, 0) != 0) cancelled = true;
}

int CPhotoPageConverter::WriteAlbum() {
  // Without its folders nothing of the album could be written: no photo is worked on.
  if (CreateOutputFolders() == 0) {
    Fail(ALBUM_FAILED_OUTPUT_FOLDER);
    return 0;
  }
  RemoveEarlierTemporaries();
  // The templates are read again; one that went away since the set-up stops the album.
  if (LoadTemplates() == 0) {
    Fail(ALBUM_FAILED_TEMPLATE);
    return 0;
  }
  const AlbumSettings& settings = *settings_;
  std::string albums = kAlbumsOpen;
  std::string slides = kSlidesOpen;

  const std::uint32_t count = static_cast<std::uint32_t>(photos_.size());
  const std::uint32_t perPage = settings.rows * settings.columns;  // checked by Setup
  const std::uint32_t pages = count / perPage + (count % perPage != 0 ? 1 : 0);
  const std::string albumPrefix = FixedText(settings.albumPagePrefix);
  const std::string slidePrefix = FixedText(settings.slidePagePrefix);

  std::uint32_t i = 0;
  for (std::int32_t p = 0; i < count; ++p) {
    const std::string albumPage = MakePageName(p, albumPrefix);
    std::string page = albumTemplate_;
    ReplaceAll(page, "<&ALBUM_TITLE&>", FixedText(settings.albumTitle));
    ReplaceAll(page, "<&HOME_PAGE&>", FixedText(settings.homePage));
    ReplaceAll(page, "<&HOME_URL&>", FixedText(settings.homeUrl));

    std::string table;
    for (std::uint32_t r = 0; r < settings.rows && i < count; ++r) {
      AppendBounded(table, "<tr>");
      for (std::uint32_t c = 0; c < settings.columns; ++c) {
        // One call before every photo, and one (with 100) for a row's first empty cell.
        bool cancelled = false;
        ReportProgress(static_cast<float>(i * 100.0 / count), cancelled);
        if (cancelled) {
          cancelled_ = true;
          return 0;
        }
        if (i >= count) break;

        const std::int32_t index = static_cast<std::int32_t>(i);
        const std::string slidePage = MakePageName(index, slidePrefix);
        std::string picture, thumb;
        std::int32_t width = 0, height = 0;
        MakePictureAndThumbnail(index, picture, thumb, width, height);
        if (stopped_) return 0;  // a picture not written whole: the disk is full
        WriteSlidePage(index, slidePage, albumPage);
        if (stopped_) return 0;
        AppendBounded(slides,
                      SlideEntry(i, picture, BuildTransitionFilter(index), PageLink(slidePage)));

        std::string cell = thumbTemplate_;
        ReplaceAll(cell, "<&THUMB_NAME&>", thumb);
        ReplaceAll(cell, "<&THUMB_CAPTION&>", FixedText(photos_[i].caption));
        ReplaceAll(cell, "<&LINK_SLIDE&>", PageLink(slidePage));
        ReplaceAll(cell, "<&THUMB_WIDTH&>", std::to_string(settings.thumbWidth));
        ReplaceAll(cell, "<&THUMB_SIZE&>", IntToString(width) + "*" + IntToString(height));
        AppendBounded(table, "<td>" + cell + "</td>");
        ++i;
      }
      AppendBounded(table, "</tr>");
    }
    ReplaceAll(page, "<&THUMB_TABLE&>", table);
    ReplaceAll(page, "<&INDEX_INIT&>", "var index = " + IntToString(p));
    ReplaceAll(page, "<&PAGE_INFO&>",
               "Page " + IntToString(p + 1) + " / Total " + std::to_string(pages));
    AppendBounded(albums, AlbumEntry(p, PageLink(albumPage)));
    WriteOutputFile(page, albumPage);
    if (stopped_) return 0;
  }

  AppendBounded(albums, kListClose);
  std::string albumList = albumListTemplate_;
  ReplaceAll(albumList, "<&ALBUMS_DEFINITION&>", albums);
  WriteOutputFile(albumList, "albumlist.js");
  if (stopped_) return 0;

  AppendBounded(slides, kListClose);
  std::string slideList = slideListTemplate_;
  ReplaceAll(slideList, "<&SLIDES_DEFINITION&>", slides);
  ReplaceAll(slideList, "<&ENABLE_TRANS&>", settings.enableTransitions != 0 ? "1" : "0");
  WriteOutputFile(slideList, "slidelist.js");
  if (stopped_) return 0;

  CopyResourceFiles();
  // The closing 100 says the album is whole; a failure is reported by the export instead.
  if (failure_ != 0) return 1;
  bool ignored = false;
  ReportProgress(100.0f, ignored);  // the last call cannot cancel: everything is written
  return 1;
}

}  // namespace album
