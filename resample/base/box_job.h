// What a box head takes from its format-pair driver in the box modes: the call's layout
// and what only the box heads read.
#pragma once

#include <cstdint>

#include "frame_layout.h"

namespace viru {

struct BoxJob : FrameLayout {
  std::int32_t maxStep;  // larger integer step: at most 15 selects the unrolled kernels
  // The colour the blended edges fade toward: the drivers pass black, whatever
  // background the caller gave.
  unsigned char background[4];
  std::int32_t edgeBlend;  // nonzero: edge bands blended (ZM_MODE_BOX_BG)
};

using BoxHead = void (*)(BoxJob job);

}  // namespace viru
