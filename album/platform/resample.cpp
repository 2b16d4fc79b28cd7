// High-quality resampling (Lanczos-3, lanczos3.cpp), and composing through a mask,
// which stretches the mask's grey levels through stb_image_resize: a mask is mostly
// enlarged, where its softer filter rings less around hard mask edges.
#include <algorithm>
#include <utility>
#include <vector>

#include <stb/stb_image_resize.h>

#include "image.h"

RaHandle RA_DibResampleHighQuality(RaHandle image, uint32_t width, uint32_t height) {
  if (!image || !rastera::SizeAllowed(width, height)) return nullptr;
  try {
    RaImagePtr result(rastera::MakeImage(static_cast<int>(width), static_cast<int>(height)));
    if (!result || !rastera::ResampleLanczos3(*image, *result)) return nullptr;
    return result.release();
  } catch (...) {
    return nullptr;
  }
}

namespace {

// The mask's grey levels stretched to width by height.
bool StretchedMask(const RaImage& mask, int width, int height, std::vector<uint8_t>& out) {
  std::vector<uint8_t> grey(static_cast<size_t>(mask.width) * mask.height);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = rastera::GreyOf(&mask.bgr[i * 3]);
  if (mask.width == width && mask.height == height) {
    out = std::move(grey);
    return true;
  }
  out.resize(static_cast<size_t>(width) * height);
  return stbir_resize_uint8(grey.data(), mask.width, mask.height, 0, out.data(), width, height, 0,
                            1) != 0;
}

RaRect WholeOf(const RaImage& image) { return RaRect{0, 0, image.width, image.height}; }

}  // namespace

int RA_DibCompose(RaHandle destination, RaHandle source, RaHandle mask, const RaRect* sourceRect,
                  const RaRect* maskRect) {
  if (!destination || !source || !mask) return 0;
  try {
    const RaRect drawAt = sourceRect ? *sourceRect : WholeOf(*destination);
    const RaRect maskAt = maskRect ? *maskRect : WholeOf(*destination);
    const int64_t maskWidth = int64_t{maskAt.right} - maskAt.left;
    const int64_t maskHeight = int64_t{maskAt.bottom} - maskAt.top;
    if (!rastera::SizeAllowed(maskWidth, maskHeight)) return 0;
    std::vector<uint8_t> weights;
    if (!StretchedMask(*mask, static_cast<int>(maskWidth), static_cast<int>(maskHeight), weights))
      return 0;
    // Pixels that lie in the source's rectangle, the source itself, the mask's
    // rectangle and the destination.
    const int64_t left = std::max<int64_t>({0, drawAt.left, maskAt.left});
    const int64_t top = std::max<int64_t>({0, drawAt.top, maskAt.top});
    const int64_t right = std::min<int64_t>(
        {destination->width, drawAt.right, maskAt.right, int64_t{drawAt.left} + source->width});
    const int64_t bottom = std::min<int64_t>(
        {destination->height, drawAt.bottom, maskAt.bottom, int64_t{drawAt.top} + source->height});
    for (int64_t y = top; y < bottom; ++y) {
      for (int64_t x = left; x < right; ++x) {
        const uint8_t m =
            weights[static_cast<size_t>((y - maskAt.top) * maskWidth + (x - maskAt.left))];
        const uint8_t* s =
            source->At(static_cast<int>(x - drawAt.left), static_cast<int>(y - drawAt.top));
        uint8_t* d = destination->At(static_cast<int>(x), static_cast<int>(y));
        for (int c = 0; c < 3; ++c) d[c] = rastera::Blend(s[c], d[c], m);
      }
    }
    return 1;
  } catch (...) {
    return 0;
  }
}
