// Mode normalisation and the choice of a format-pair driver.
#pragma once

#include "resize_request.h"

namespace viru {

// Normalises the mode and background, rejects empty images and calls the driver of the
// format pair; a pair without a driver writes nothing.
void ResizeDispatch(ResizeRequest request);

// The mode a request runs with: the box modes need both steps of at least 2 and a pair
// with a box filter (the four pairs between RGB24 and RGB32), and are drawn as the
// bilinear modes, tables included, otherwise; a side of one pixel turns every mode into
// nearest-neighbour.
int NormalisedMode(const ResizeRequest& request);

// Whether the library serves a pair of format codes: the single-channel format onto
// itself and every pair of colour formats.
bool ServesPair(int srcFormat, int dstFormat);
// The colour pair index (PairIndexOf) of two format codes, or -1 unless both are colour
// formats.
int ColourPairOf(int srcFormat, int dstFormat);

}  // namespace viru
