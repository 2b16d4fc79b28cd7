// The library's one entry point.
#include "albumize.h"
#include "photo_page_converter.h"

int ConvertPhoto2HtmlPage(PhotoQueue* photos, const AlbumSettings* settings,
                          AlbumProgressProc progress) {
  try {
    album::CPhotoPageConverter converter;
    if (converter.Setup(photos, settings, progress) == 1) converter.WriteAlbum();
  } catch (...) {
    // Allocation failures end the album quietly; no exception may reach the host.
  }
  return 1;
}
