// Slide pages, one per photo, and each photo's transition filter.
#include "photo_page_converter.h"
#include "text_utils.h"
#include "transition_filters.h"

namespace album {

void CPhotoPageConverter::WriteSlidePage(std::int32_t index, const std::string& slidePage,
                                         const std::string& albumPage) {
  const PhotoItem& photo = photos_[static_cast<std::size_t>(index)];
  std::string page = slideTemplate_;
  // The title is the one value here that comes from a file name rather than from the
  // host's own texts, and a Linux name may hold markup characters.
  ReplaceAll(page, "<&THUMB_TITLE&>", EscapeUnsafeForPage(GetPhotoTitle(FixedText(photo.path))));
  ReplaceAll(page, "<&INDEX_INIT&>", "var index = " + IntToString(index));
  ReplaceAll(page, "<&HOME_ALBUM&>", PageLink(albumPage));
  ReplaceAll(page, "<&DURATION_INIT&>", "var autotime=" + IntToString(photo.autoTime));
  WriteOutputFile(page, slidePage);
}

std::string CPhotoPageConverter::BuildTransitionFilter(std::int32_t index) const {
  const PhotoItem& photo = photos_[static_cast<std::size_t>(index)];
  return TransitionFilterText(FixedText(photo.transitionName), photo.transitionVariant,
                              photo.transitionDuration);
}

}  // namespace album
