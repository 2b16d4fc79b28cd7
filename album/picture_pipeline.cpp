// The picture and thumbnail of a photo.
//
// TODO(album-gen): the picture pipeline (fitting into the picture box, background,
// effects, mask, thumbnail and shadow frame) plugs in here. Until it does, every photo
// takes the road of a photo that cannot be loaded: it gets its image name (so the running
// number advances) and its relative names, but no files and no size.
#include "photo_page_converter.h"
#include "text_utils.h"

namespace album {

int CPhotoPageConverter::MakePictureAndThumbnail(std::int32_t index, std::string& pictureName,
                                                 std::string& thumbName, std::int32_t& width,
                                                 std::int32_t& height) {
  if (index < 0 || static_cast<std::size_t>(index) >= photos_.size()) return 0;
  (void)width;
  (void)height;
  const std::string imageName = MakeImageName(FixedText(photos_[static_cast<std::size_t>(index)].path));
  // Two backslash bytes: the names are written into script strings, where they stand for
  // one backslash.
  pictureName = "Picture\\\\" + imageName;
  thumbName = "Thumb\\\\" + imageName;
  return 1;
}

}  // namespace album
