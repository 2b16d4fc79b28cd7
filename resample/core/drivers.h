// The format-pair drivers. Each takes a normalised request (valid background, nonzero
// sizes) and returns nothing.
#pragma once

#include "resize_request.h"

namespace viru {

void Resize24To24(const ResizeRequest& request);
void Resize24To32(const ResizeRequest& request);
void Resize32To24(const ResizeRequest& request);
void Resize32To32(const ResizeRequest& request);
void Resize8To8(const ResizeRequest& request);

}  // namespace viru
