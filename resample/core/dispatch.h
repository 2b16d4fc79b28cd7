// Mode normalisation and the choice of a format-pair driver.
#pragma once

#include "resize_request.h"

namespace viru {

using Driver = void (*)(const ResizeRequest&);

// Normalises the mode and background, rejects empty images and calls the driver of the
// format pair; a pair without a driver writes nothing.
void ResizeDispatch(ResizeRequest request);

// The mode a request runs with: the box modes need both steps of at least 2 and a pair
// with a box filter (the four pairs between RGB24 and RGB32), and are drawn as the
// bilinear modes, tables included, otherwise; a side of one pixel turns every mode into
// nearest-neighbour.
int NormalisedMode(const ResizeRequest& request);

// The driver for a format pair, or null when the pair is not supported.
Driver FindDriver(int srcFormat, int dstFormat);

}  // namespace viru
