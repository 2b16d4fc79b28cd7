// The frame around every thumbnail: a white margin of 5 pixels with a drop shadow
// along the bottom and the right, built from the six decoration bitmaps.
#pragma once

#include "picture/decorations.h"
#include "rastera.h"

namespace album {

// A new (W + 10) x (H + 10) image holding the thumbnail at (5, 5) and its shadow;
// null when the canvas cannot be made. The thumbnail and the decorations are only
// read. A missing decoration is left out; a tile bitmap with no pixels counts as
// missing, so its strip stays black.
RaImagePtr MakeShadowFrame(RaHandle thumbnail, const DecorationBitmaps& decorations);

}  // namespace album
