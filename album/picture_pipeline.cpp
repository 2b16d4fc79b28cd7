// The picture and thumbnail of a photo: the picture fitted into the picture box and
// laid on its background with its effects, the thumbnail scaled into the thumbnail
// box, padded when the frame is fixed, framed with its shadow, both saved as JPEG.
#include "photo_page_converter.h"
#include "picture/effects.h"
#include "picture/shadow_frame.h"
#include "text_utils.h"

namespace album {
namespace {

constexpr std::uint32_t kJpegQuality = 100;

// A resample that fails keeps the image as it was.
void ResampleInPlace(RaImagePtr& image, std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return;
  if (RaHandle resized = RA_DibResampleHighQuality(image.get(), static_cast<std::uint32_t>(width),
                                                   static_cast<std::uint32_t>(height)))
    image.reset(resized);
}

std::pair<int, int> SizeOf(RaHandle image) {
  int w = 0, h = 0;
  RA_DibGetSize(image, &w, &h);
  return {w, h};
}

}  // namespace

PictureBox CPhotoPageConverter::Box() const {
  return PictureBox{settings_->pictureWidth, settings_->pictureHeight,
                    settings_->keepOriginal != 0};
}

void CPhotoPageConverter::GetPictureRect(std::int32_t w, std::int32_t h, RaRect* rect) const {
  if (rect) *rect = PictureRect(w, h, Box());
}

RaImagePtr CPhotoPageConverter::ApplyEffects(RaImagePtr image, std::int32_t index,
                                             RaHandle background, bool* placedByMask) const {
  return ApplyPhotoEffects(std::move(image), photos_[static_cast<std::size_t>(index)], background,
                           Box(), placedByMask);
}

RaImagePtr CPhotoPageConverter::AddShadowFrame(RaHandle thumbnail) const {
  return MakeShadowFrame(thumbnail, decorations_);
}

RaImagePtr CPhotoPageConverter::MakePicture(std::int32_t index) {
  const PhotoItem& photo = photos_[static_cast<std::size_t>(index)];
  const auto boxWidth = static_cast<std::uint16_t>(settings_->pictureWidth);
  const auto boxHeight = static_cast<std::uint16_t>(settings_->pictureHeight);
  if (photo.blank) return RaImagePtr(RA_DibNew(boxWidth, boxHeight, photo.backColor, 0, 24));

  // The fitted size depends only on the photo's own size and its turn, so the loader
  // resamples as it loads, from a JPEG decoded at a reduced scale of at least three times
  // that size: far fewer pixels to decode and resample, and exactly the fitted size. A
  // turned photo is fitted so that its whole turned bounding box fits the box (the
  // rectangle of the unturned photo would cut it), in one resample before the turn.
  int w = 0, h = 0;
  RaRect rect{};
  const RaNeed fitted = [this, &photo](int fullWidth, int fullHeight, int* needWidth,
                                       int* needHeight) {
    std::tie(*needWidth, *needHeight) =
        FittedBeforeTurn(fullWidth, fullHeight, photo.rotateAngle, Box());
  };
  RaImagePtr picture(RA_GetFileDibFitted(FixedText(photo.path).c_str(), true, fitted, &w, &h));
  if (!picture) return nullptr;
  const std::pair<int, int> fit = FittedBeforeTurn(w, h, photo.rotateAngle, Box());
  if (SizeOf(picture.get()) != fit) ResampleInPlace(picture, fit.first, fit.second);
  if (settings_->keepOriginal) return picture;

  RaImagePtr background;
  const std::string backImagePath = FixedText(photo.backImagePath);
  if (!backImagePath.empty()) {
    // The background is stretched to the box whatever its shape: it needs the box.
    const RaNeed boxSized = [&](int, int, int* needWidth, int* needHeight) {
      *needWidth = boxWidth;
      *needHeight = boxHeight;
    };
    background.reset(RA_GetFileDibFitted(backImagePath.c_str(), true, boxSized, nullptr, nullptr));
    if (background && SizeOf(background.get()) != std::pair<int, int>(boxWidth, boxHeight))
      ResampleInPlace(background, boxWidth, boxHeight);
  } else {
    background.reset(RA_DibNew(boxWidth, boxHeight, photo.backColor, 0, 24));
  }

  bool placedByMask = false;
  picture = ApplyEffects(std::move(picture), index, background.get(), &placedByMask);
  if (picture && background && !placedByMask) {
    std::tie(w, h) = SizeOf(picture.get());
    GetPictureRect(w, h, &rect);
    if (RaImagePtr copy{RA_DibCopy(background.get())}) {
      if (RA_DibCombine(copy.get(), picture.get(), rect.left, rect.top)) picture = std::move(copy);
    }
  }
  return picture;
}

bool CPhotoPageConverter::SaveThumbnail(RaHandle picture, const std::string& path) {
  const auto [pw, ph] = SizeOf(picture);
  const std::uint32_t boxWidth = settings_->thumbWidth, boxHeight = settings_->thumbHeight;
  std::uint32_t tw = 0, th = 0;
  ScaleToFit(static_cast<std::uint32_t>(pw), static_cast<std::uint32_t>(ph), boxWidth, boxHeight,
             &tw, &th);
  RaImagePtr thumbnail(RA_DibResampleHighQuality(picture, tw, th));
  if (!thumbnail) return false;  // no thumbnail to write
  if (settings_->fixedThumbFrame && (tw != boxWidth || th != boxHeight)) {
    if (RaImagePtr pad{RA_DibNew(static_cast<std::uint16_t>(boxWidth),
                                 static_cast<std::uint16_t>(boxHeight), 0, 0, 24)}) {
      RA_DibCombine(pad.get(), thumbnail.get(), static_cast<int>((boxWidth - tw) / 2),
                    static_cast<int>((boxHeight - th) / 2));
      thumbnail = std::move(pad);
    }
  }
  if (RaImagePtr frame = AddShadowFrame(thumbnail.get())) thumbnail = std::move(frame);
  return SaveJpeg(thumbnail.get(), path);
}

bool CPhotoPageConverter::SaveJpeg(RaHandle image, const std::string& path) {
  const RaFileResult result = RA_DibToJpegFile(image, path.c_str(), kJpegQuality);
  if (result == RaFileResult::kWritten) return true;
  Fail(ALBUM_FAILED_WRITE);
  // As for pages: a disk that did not take this file takes nothing after it, and the
  // album's pages would claim a picture that is not there; a name that could not be made
  // spoils only its own file.
  if (result == RaFileResult::kNotWritten) stopped_ = true;
  return false;
}

int CPhotoPageConverter::MakePictureAndThumbnail(std::int32_t index, std::string& pictureName,
                                                 std::string& thumbName, std::int32_t& width,
                                                 std::int32_t& height) {
  if (index < 0 || static_cast<std::size_t>(index) >= photos_.size()) return 0;
  RaImagePtr picture = MakePicture(index);
  const std::string imageName =
      MakeImageName(FixedText(photos_[static_cast<std::size_t>(index)].path));
  const std::string picturePath = JoinPath(GetOutputPath("Picture"), imageName);
  const std::string thumbPath = JoinPath(GetOutputPath("Thumb"), imageName);
  bool pictureWritten = false, thumbWritten = false;
  if (picture) {
    std::tie(width, height) = SizeOf(picture.get());
    pictureWritten = SaveJpeg(picture.get(), picturePath);
    if (!stopped_) thumbWritten = SaveThumbnail(picture.get(), thumbPath);
  }
  // The slide and the cell link these names whatever happened: a file that an earlier
  // album left at one of them would show another photo, where nothing is the truth.
  if (!pictureWritten) RemoveStaleFile(picturePath);
  if (!thumbWritten) RemoveStaleFile(thumbPath);
  // Two backslash bytes: the names are written into script strings, where they stand for
  // one backslash. The pages carry the names as relative URLs.
  pictureName = "Picture\\\\" + UrlEncodeName(imageName);
  thumbName = "Thumb\\\\" + UrlEncodeName(imageName);
  return 1;
}

}  // namespace album
