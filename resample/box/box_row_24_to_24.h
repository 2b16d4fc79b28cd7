// The row dispatcher of the 24-bit to 24-bit box unit, for tests and benchmarks; its
// head, BoxResize24To24, is declared with BoxResizeJob.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"

namespace viru {

void BoxRow24To24(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height);

}  // namespace viru
