// The pairs with a 16-bit side have no box filter: they draw ZM_MODE_BOX and
// ZM_MODE_BOX_BG as ZM_MODE_BILINEAR and ZM_MODE_BILINEAR_BG, tables included, as the
// dispatcher does for every pair when a step is below 2. Run on box tables, their
// kernels would take box sizes for weights.
#pragma once

#include "resize_request.h"
#include "viru.h"

namespace viru {

inline ResizeRequest BoxModesAsBilinear(ResizeRequest request) {
  if (request.mode == ZM_MODE_BOX) request.mode = ZM_MODE_BILINEAR;
  if (request.mode == ZM_MODE_BOX_BG) request.mode = ZM_MODE_BILINEAR_BG;
  return request;
}

}  // namespace viru
