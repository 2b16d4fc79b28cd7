// The definitions of a unit's box family (box_resize.h), for the pairs' sources alone.
#pragma once

#include "box_head.h"
#include "box_resize.h"
#include "box_row.h"

namespace viru {

template <BoxUnit kUnit>
void BoxFamily<kUnit>::Resize(BoxJob job) {
  BoxResize<kUnit>(job);
}

template <BoxUnit kUnit>
void BoxFamily<kUnit>::Row(unsigned char* dst, const unsigned char* srcRow,
                           const SrcOffset* offsets, const std::uint32_t* widths,
                           std::uint32_t count, std::size_t srcStride, std::uint32_t height) {
  BoxRow<kUnit>(dst, srcRow, offsets, widths, count, srcStride, height);
}

}  // namespace viru
