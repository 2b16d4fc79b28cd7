// The effect chain of a photo: brightness and contrast, colour tone, rotation, the
// two flips, and the mask that lays the photo onto its background.
#pragma once

#include "albumize.h"
#include "picture/geometry.h"
#include "rastera.h"

namespace album {

// Runs the photo's effects on image, in that order, and hands back the image that
// now holds the photo (null when given null). Each step that answers with another
// image replaces the current one; a step that fails leaves it as it was. A turned
// photo that no longer fits the box is fitted into it (the picture pipeline fits a photo
// for its turn beforehand, see FittedBeforeTurn, so this resamples only what that could
// not foresee).
//
// With a mask path, the mask step draws the photo through the mask onto a copy of
// background (or onto a plain image of the photo's size in the background colour
// when there is none) and sets *placedByMask. A mask that does not load, or a
// composition that cannot be made, leaves the photo as if it had no mask, with
// *placedByMask false, so the photo is placed on its background as usual.
RaImagePtr ApplyPhotoEffects(RaImagePtr image, const PhotoItem& photo, RaHandle background,
                             const PictureBox& box, bool* placedByMask);

}  // namespace album
