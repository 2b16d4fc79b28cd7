// The two sizing rules of the picture pipeline: fitting a photo into the picture
// box (never enlarging, centred) and scaling a picture into the thumbnail box
// (up or down, keeping the aspect ratio).
#pragma once

#include <cstdint>
#include <utility>

#include "rastera.h"

namespace album {

struct PictureBox {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool keepOriginal = false;
};

// The rectangle of the box that a w x h photo fills: its own size when it fits (or
// with keepOriginal, at the origin), else shrunk to the box with its aspect
// ratio; centred in the box. Products are taken in 64 bits so that large photos
// do not wrap, and a fitted side is never below 1.
RaRect PictureRect(std::int32_t w, std::int32_t h, const PictureBox& box);

// The size a w x h photo is resampled to before it is turned by degrees (clockwise),
// so that the whole turned photo fits the box: PictureRect's size without a turn (or a
// half turn), the fit of the turned bounding box otherwise, taken back to the photo's
// own orientation and rounded down so that the turned photo never exceeds the box.
// A photo whose turned bounding box fits keeps its size, as every photo that fits.
std::pair<std::int32_t, std::int32_t> FittedBeforeTurn(std::int32_t w, std::int32_t h,
                                                       std::int32_t degrees, const PictureBox& box);

// w x h scaled to fill bw x bh on one side and fit on the other, rounded down, in
// 64-bit arithmetic; neither side below 1. A zero input side gives the box.
void ScaleToFit(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                std::uint32_t* newWidth, std::uint32_t* newHeight);

}  // namespace album
