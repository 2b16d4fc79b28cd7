// Fitting and scaling rules of the picture pipeline.
#include "picture/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace album {

RaRect PictureRect(std::int32_t w, std::int32_t h, const PictureBox& box) {
  if (box.keepOriginal) return RaRect{0, 0, w, h};
  const std::int64_t bw = box.width, bh = box.height;
  std::int64_t nw = w, nh = h;
  if (w > bw || h > bh) {
    // Neither division can be by zero: the side divided by exceeds its box side,
    // which is at least 1, whenever its branch is taken with a non-positive other.
    if (bw * h > bh * w) {
      nw = bh * w / h;
      nh = bh;
    } else {
      nw = bw;
      nh = bw * h / w;
    }
    // A very thin photo would round to nothing, which no image can be made of.
    nw = std::max<std::int64_t>(nw, 1);
    nh = std::max<std::int64_t>(nh, 1);
  }
  return RaRect{static_cast<std::int32_t>((bw - nw) / 2), static_cast<std::int32_t>((bh - nh) / 2),
                static_cast<std::int32_t>((nw + bw) / 2), static_cast<std::int32_t>((nh + bh) / 2)};
}

std::pair<std::int32_t, std::int32_t> FittedBeforeTurn(std::int32_t w, std::int32_t h,
                                                       std::int32_t degrees,
                                                       const PictureBox& box) {
  const std::int32_t angle = ((degrees % 360) + 360) % 360;
  if (box.keepOriginal || angle % 180 == 0) {
    const RaRect rect = PictureRect(w, h, box);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  if (angle % 180 == 90) {
    // A quarter turn swaps the sides exactly: fit the turned photo, then swap back.
    const RaRect rect = PictureRect(h, w, box);
    return {rect.bottom - rect.top, rect.right - rect.left};
  }
  const double radians = angle * std::numbers::pi / 180.0;
  const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
  const double turnedWidth = w * c + h * s, turnedHeight = w * s + h * c;
  if (turnedWidth <= box.width && turnedHeight <= box.height) return {w, h};
  const double scale = std::min(box.width / turnedWidth, box.height / turnedHeight);
  // Rounded down, so the turned bounding box, scaled by no more than scale, stays inside.
  const auto side = [scale](std::int32_t v) {
    return static_cast<std::int32_t>(std::max(1.0, std::floor(v * scale)));
  };
  return {side(w), side(h)};
}

void ScaleToFit(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                std::uint32_t* newWidth, std::uint32_t* newHeight) {
  std::uint64_t nw = bw, nh = bh;
  if (w != 0 && h != 0) {
    if (std::uint64_t{w} * bh > std::uint64_t{h} * bw) {
      nh = std::uint64_t{h} * bw / w;
    } else {
      nw = std::uint64_t{w} * bh / h;
    }
  }
  *newWidth = static_cast<std::uint32_t>(std::max<std::uint64_t>(nw, 1));
  *newHeight = static_cast<std::uint32_t>(std::max<std::uint64_t>(nh, 1));
}

}  // namespace album
