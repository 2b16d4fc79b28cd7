// The box downscaler for 24-bit source and 24-bit destination pixels: the box family
// instantiated for this pair's unit.
#include "box_head.h"
#include "box_resize.h"
#include "box_row.h"
#include "box_unit.h"

namespace viru {

void BoxRow24To24(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height) {
  BoxRow<kBox24To24>(dst, srcRow, offsets, widths, count, srcStride, height);
}

void BoxResize24To24(BoxResizeJob job) { BoxResize<kBox24To24>(job); }

}  // namespace viru
