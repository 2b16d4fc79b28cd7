// The box downscaler for 24-bit source and 32-bit destination pixels: the box family
// instantiated for this pair's unit.
#include "box_head.h"
#include "box_resize.h"
#include "box_row.h"
#include "box_unit.h"

namespace viru {

void BoxRow24To32(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height) {
  BoxRow<kBox24To32>(dst, srcRow, offsets, widths, count, srcStride, height);
}

void BoxResize24To32(BoxResizeJob job) { BoxResize<kBox24To32>(job); }

}  // namespace viru
