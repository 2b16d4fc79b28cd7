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
void Resize555To24(const ResizeRequest& request);
void Resize555To32(const ResizeRequest& request);
void Resize565To24(const ResizeRequest& request);
void Resize565To32(const ResizeRequest& request);
void Resize565To565(const ResizeRequest& request);
void Resize24To555(const ResizeRequest& request);
void Resize24To565(const ResizeRequest& request);
void Resize32To555(const ResizeRequest& request);
void Resize32To565(const ResizeRequest& request);
void Resize555To555(const ResizeRequest& request);
void Resize555To565(const ResizeRequest& request);
void Resize565To555(const ResizeRequest& request);

}  // namespace viru
