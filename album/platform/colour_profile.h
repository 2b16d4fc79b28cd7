// A decoded picture's colours brought into sRGB from the colour space that its embedded
// ICC profile describes (a JPEG's APP2 markers, a PNG's iCCP chunk), through lcms2.
// Everything the album draws (backgrounds, frames, fill colours) and every browser that
// shows an untagged JPEG speaks sRGB, so the pictures are converted once, as they load,
// and saved untagged. Internal to the layer; the kinds of pixels are in image.h.
#ifndef ALBUM_PLATFORM_COLOUR_PROFILE_H
#define ALBUM_PLATFORM_COLOUR_PROFILE_H

#include <cstddef>
#include <cstdint>

#include "image.h"

namespace rastera {

class SrgbTransform {
 public:
  // A transform from the profile's colours to sRGB (relative colorimetric, as browsers
  // show tagged pictures); empty when the profile cannot be read or describes pixels of
  // another kind (a grey profile on colour data, say), which then stay as they are, and
  // when it changes no colour by more than a level (an sRGB profile).
  SrgbTransform(const uint8_t* profile, size_t size, ProfiledPixels pixels);
  ~SrgbTransform();
  SrgbTransform(const SrgbTransform&) = delete;
  SrgbTransform& operator=(const SrgbTransform&) = delete;

  explicit operator bool() const { return transform_ != nullptr; }

  // count pixels of the transform's kind at from into blue, green, red bytes at to, which
  // must not overlap from unless the kind is kRgb or kGrey and to is from.
  void Convert(const uint8_t* from, uint8_t* to, size_t count) const;

  // Every pixel of an image of kRgb or kGrey pixels, in place.
  void ConvertImage(RaImage& image) const;

 private:
  size_t budget_ = 0;  // bytes the context may still allocate
  void* context_ = nullptr;
  void* transform_ = nullptr;
  size_t inputBytes_ = 3;
};

}  // namespace rastera

#endif  // ALBUM_PLATFORM_COLOUR_PROFILE_H
