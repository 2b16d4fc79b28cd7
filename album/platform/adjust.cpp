// The operations that change one image: flip, rotate, colour tone, brightness and
// contrast. Each works on the handle it is given and hands it back; on failure
// it hands back null and leaves the image as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "image.h"

namespace {

using Table = std::array<uint8_t, 256>;

void ApplyTables(RaImage& image, const Table& blue, const Table& green, const Table& red) {
  for (size_t i = 0; i < image.bgr.size(); i += 3) {
    image.bgr[i] = blue[image.bgr[i]];
    image.bgr[i + 1] = green[image.bgr[i + 1]];
    image.bgr[i + 2] = red[image.bgr[i + 2]];
  }
}

// Moves the pixels of a turn by a multiple of 90 degrees clockwise exactly:
// destination (x, y) takes source pick(x, y).
template <typename Pick>
RaHandle Turned(const RaImage& image, int width, int height, Pick pick) {
  RaHandle turned = rastera::MakeImage(width, height);
  if (!turned) return nullptr;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto [sx, sy] = pick(x, y);
      std::copy_n(image.At(sx, sy), 3, turned->At(x, y));
    }
  return turned;
}

// Any other angle: the bounding box of the turned picture, sampled bilinearly,
// with the fill colour outside the source so the edges blend into it.
RaHandle TurnedFreely(const RaImage& image, double degrees, RaColor fill) {
  const double radians = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double w = image.width, h = image.height;
  // A small tolerance keeps rounding noise from adding a row or column.
  const double boxWidth = std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-6);
  const double boxHeight = std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-6);
  if (!rastera::SizeAllowed(static_cast<int64_t>(boxWidth), static_cast<int64_t>(boxHeight)))
    return nullptr;
  RaHandle turned = rastera::MakeImage(static_cast<int>(boxWidth), static_cast<int>(boxHeight));
  if (!turned) return nullptr;
  const uint8_t fillBgr[3] = {rastera::BlueOf(fill), rastera::GreenOf(fill), rastera::RedOf(fill)};
  auto sample = [&](int x, int y, int channel) -> double {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return fillBgr[channel];
    return image.At(x, y)[channel];
  };
  for (int y = 0; y < turned->height; ++y) {
    for (int x = 0; x < turned->width; ++x) {
      // Screen y points down, so this inverse turn undoes a clockwise one.
      const double dx = x + 0.5 - boxWidth / 2, dy = y + 0.5 - boxHeight / 2;
      const double u = dx * c + dy * s + w / 2 - 0.5;
      const double v = -dx * s + dy * c + h / 2 - 0.5;
      const double fu = std::floor(u), fv = std::floor(v);
      const double au = u - fu, av = v - fv;
      if (fu < -1 || fv < -1 || fu > w || fv > h) {
        std::copy_n(fillBgr, 3, turned->At(x, y));
        continue;
      }
      const int x0 = static_cast<int>(fu), y0 = static_cast<int>(fv);
      for (int ch = 0; ch < 3; ++ch) {
        const double top = sample(x0, y0, ch) * (1 - au) + sample(x0 + 1, y0, ch) * au;
        const double bottom = sample(x0, y0 + 1, ch) * (1 - au) + sample(x0 + 1, y0 + 1, ch) * au;
        turned->At(x, y)[ch] =
            rastera::Clamp255(static_cast<int>(std::lround(top * (1 - av) + bottom * av)));
      }
    }
  }
  return turned;
}

}  // namespace

RaHandle RA_DibFlip(RaHandle image, bool horizontal) {
  if (!image) return nullptr;
  const int w = image->width, h = image->height;
  if (horizontal) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w / 2; ++x)
        std::swap_ranges(image->At(x, y), image->At(x, y) + 3, image->At(w - 1 - x, y));
  } else {
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(image->At(0, y), image->At(0, y) + static_cast<size_t>(w) * 3,
                       image->At(0, h - 1 - y));
  }
  return image;
}

RaHandle RA_SetRotate(RaHandle image, int degrees, RaColor fill, const RaRect*) {
  if (!image) return nullptr;
  try {
    const int angle = ((degrees % 360) + 360) % 360;
    const int w = image->width, h = image->height;
    RaImagePtr turned;
    switch (angle) {
      case 0: return image;
      case 90:
        turned.reset(Turned(*image, h, w, [&](int x, int y) { return std::pair{y, h - 1 - x}; }));
        break;
      case 180:
        turned.reset(Turned(*image, w, h, [&](int x, int y) {
          return std::pair{w - 1 - x, h - 1 - y};
        }));
        break;
      case 270:
        turned.reset(Turned(*image, h, w, [&](int x, int y) { return std::pair{w - 1 - y, x}; }));
        break;
      default: turned.reset(TurnedFreely(*image, angle, fill)); break;
    }
    if (!turned) return nullptr;
    // The handle stays the caller's; only its pixels change.
    std::swap(image->width, turned->width);
    std::swap(image->height, turned->height);
    image->bgr.swap(turned->bgr);
    return image;
  } catch (...) {
    return nullptr;
  }
}

RaHandle RA_SetColorTone(RaHandle image, int16_t tone) {
  if (!image || tone < -100 || tone > 100) return nullptr;
  Table warmer{}, same{}, cooler{};
  for (int v = 0; v < 256; ++v) {
    warmer[v] = rastera::Clamp255(v + tone);
    same[v] = static_cast<uint8_t>(v);
    cooler[v] = rastera::Clamp255(v - tone);
  }
  ApplyTables(*image, cooler, same, warmer);
  return image;
}

RaHandle RA_SetBrightnessAndContrast(RaHandle image, int, int brightness, int contrast) {
  if (!image || brightness < -100 || brightness > 100 || contrast < -100 || contrast > 100)
    return nullptr;
  Table table{};
  for (int v = 0; v < 256; ++v) {
    const int brighter = rastera::Clamp255(v + brightness * 255 / 100);
    table[v] = rastera::Clamp255((brighter - 128) * (100 + contrast) / 100 + 128);
  }
  ApplyTables(*image, table, table, table);
  return image;
}
