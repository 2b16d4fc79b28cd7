// The effect chain of a photo.
#include "picture/effects.h"

#include "text_utils.h"

namespace album {
namespace {

bool InPercentRange(std::int32_t value) { return value >= -100 && value <= 100; }

// A step's answer: another image replaces the current one; null or the same
// handle leaves it.
void TakeNext(RaImagePtr& current, RaHandle next) {
  if (next && next != current.get()) current.reset(next);
}

// A turned photo is larger than the photo it was, and may no longer fit the box; it is
// then fitted (never enlarged), so that it is drawn whole and centred as every photo.
void FitIntoBox(RaImagePtr& image, const PictureBox& box) {
  int w = 0, h = 0;
  RA_DibGetSize(image.get(), &w, &h);
  if (box.keepOriginal || (w <= box.width && h <= box.height)) return;
  const RaRect rect = PictureRect(w, h, box);
  TakeNext(image, RA_DibResampleHighQuality(image.get(),
                                            static_cast<std::uint32_t>(rect.right - rect.left),
                                            static_cast<std::uint32_t>(rect.bottom - rect.top)));
}

// The photo drawn through the mask onto its background; null when the mask step
// cannot be carried out.
RaImagePtr MaskedOntoBackground(RaHandle photo, const PhotoItem& item, RaHandle background,
                                const PictureBox& box) {
  int w = 0, h = 0;
  RA_DibGetSize(photo, &w, &h);
  RaImagePtr mask(RA_GetFileDib(FixedText(item.maskPath).c_str(), false));
  if (!mask) return nullptr;
  RaImagePtr result(background ? RA_DibCopy(background)
                               : RA_DibNew(static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                           item.backColor, 1, 24));
  if (!result) return nullptr;
  int rw = 0, rh = 0;
  RA_DibGetSize(result.get(), &rw, &rh);
  const RaRect rect = (rw == w && rh == h) ? RaRect{0, 0, w, h} : PictureRect(w, h, box);
  if (!RA_DibCompose(result.get(), photo, mask.get(), &rect, &rect)) return nullptr;
  return result;
}

}  // namespace

RaImagePtr ApplyPhotoEffects(RaImagePtr image, const PhotoItem& photo, RaHandle background,
                             const PictureBox& box, bool* placedByMask) {
  *placedByMask = false;
  if (!image) return nullptr;
  if (InPercentRange(photo.brightness) && InPercentRange(photo.contrast))
    TakeNext(image, RA_SetBrightnessAndContrast(image.get(), 1, photo.brightness, photo.contrast));
  if (InPercentRange(photo.colorTone))
    TakeNext(image, RA_SetColorTone(image.get(), static_cast<std::int16_t>(photo.colorTone)));
  if (photo.rotateAngle != 0) {
    TakeNext(image, RA_SetRotate(image.get(), photo.rotateAngle, photo.backColor, nullptr));
    FitIntoBox(image, box);
  }
  if (photo.flipFlags & 0x01) TakeNext(image, RA_DibFlip(image.get(), true));
  if (photo.flipFlags & 0x10) TakeNext(image, RA_DibFlip(image.get(), false));
  if (!FixedText(photo.maskPath).empty()) {
    if (RaImagePtr masked = MaskedOntoBackground(image.get(), photo, background, box)) {
      image = std::move(masked);
      *placedByMask = true;
    }
  }
  return image;
}

}  // namespace album
