// Drawing of the thumbnail's shadow frame.
#include "picture/shadow_frame.h"

namespace album {
namespace {

constexpr int kMargin = 5;

// Tiles the strip along one axis with tile, cutting the last tile where it runs
// past the strip's length; step is the tile's size along that axis.
void TileStrip(RaHandle strip, RaHandle tile, bool horizontal) {
  int stripWidth = 0, stripHeight = 0, tileWidth = 0, tileHeight = 0;
  if (!strip || !RA_DibGetSize(tile, &tileWidth, &tileHeight)) return;
  RA_DibGetSize(strip, &stripWidth, &stripHeight);
  const int step = horizontal ? tileWidth : tileHeight;
  const int length = horizontal ? stripWidth : stripHeight;
  // A tile without pixels would never advance.
  if (tileWidth <= 0 || tileHeight <= 0) return;
  for (int at = 0; at < length; at += step) {
    const int x = horizontal ? at : 0, y = horizontal ? 0 : at;
    if (at + step > length) {
      const int rest = length - at;
      RaImagePtr piece(horizontal ? RA_DibCrop(tile, 0, 0, rest, kMargin)
                                  : RA_DibCrop(tile, 0, 0, kMargin, rest));
      if (piece) RA_DibCombine(strip, piece.get(), x, y);
    } else {
      RA_DibCombine(strip, tile, x, y);
    }
  }
}

}  // namespace

RaImagePtr MakeShadowFrame(RaHandle thumbnail, const DecorationBitmaps& decorations) {
  int w = 0, h = 0;
  if (!RA_DibGetSize(thumbnail, &w, &h)) return nullptr;
  // The frame's sides go to the bitmap layer as 16-bit numbers.
  if (w <= 0 || h <= 0 || w > 0xFFFF - 2 * kMargin || h > 0xFFFF - 2 * kMargin) return nullptr;
  RaImagePtr canvas(RA_DibNew(static_cast<uint16_t>(w + 2 * kMargin),
                              static_cast<uint16_t>(h + 2 * kMargin), 0xFFFFFF, 0, 24));
  if (!canvas) return nullptr;
  RA_DibCombine(canvas.get(), thumbnail, kMargin, kMargin);

  RaImagePtr bottom(RA_DibNew(static_cast<uint16_t>(w), kMargin, 0, 0, 24));
  RaImagePtr right(RA_DibNew(kMargin, static_cast<uint16_t>(h), 0, 0, 24));
  TileStrip(bottom.get(), decorations.horizon.get(), true);
  TileStrip(right.get(), decorations.vert.get(), false);

  struct Placement {
    RaHandle image;
    int x, y;
  };
  const Placement drawOrder[] = {
      {bottom.get(), kMargin, h + kMargin},
      {right.get(), w + kMargin, kMargin},
      {decorations.leftBottom.get(), kMargin - 1, h + kMargin},
      {decorations.rightBottom.get(), w + kMargin - 2, h + kMargin},
      {decorations.rightBottomUp.get(), w + kMargin, h + kMargin - 3},
      {decorations.rightTop.get(), w + kMargin, 1},
  };
  for (const Placement& p : drawOrder)
    if (p.image) RA_DibCombine(canvas.get(), p.image, p.x, p.y);
  return canvas;
}

}  // namespace album
