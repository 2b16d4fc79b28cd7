// The library's one entry point.
#include "albumize.h"
#include "photo_page_converter.h"
#include "text_utils.h"

int ConvertPhoto2HtmlPage(PhotoQueue* photos, const AlbumSettings* settings,
                          AlbumProgressProc progress) {
  std::int32_t failure = 0;
  try {
    album::CPhotoPageConverter converter;
    if (converter.Setup(photos, settings, progress) == 1) converter.WriteAlbum();
    failure = converter.Failure();
  } catch (const album::AlbumTextTooLarge&) {
    failure = ALBUM_FAILED_TOO_LARGE;
  } catch (...) {
    // Memory ran out; no exception may reach the host.
    failure = ALBUM_FAILED_MEMORY;
  }
  // Nothing of the call stays behind: the bitmap layer's spare buffer goes back too.
  RA_ReleaseSpareMemory();
  // The host must not take an album that was not written whole for a finished one; the
  // return value stays 1, so the callback tells it.
  if (failure != 0 && progress != nullptr) progress(ALBUM_PROGRESS_FAILED, failure);
  return 1;
}
