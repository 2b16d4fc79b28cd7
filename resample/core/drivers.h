// The single-channel driver; the colour pairs' drivers are records run by one template
// (pair_driver.h). It takes a normalised request (valid background, nonzero sizes) and
// returns nothing.
#pragma once

#include "resize_request.h"

namespace viru {

void Resize8To8(const ResizeRequest& request);

}  // namespace viru
