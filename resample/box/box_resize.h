// The box downscalers of the four 24/32-bit format pairs as the rest of the library sees
// them: each pair's head, which its format-pair driver calls with a BoxResizeJob, and each
// pair's row dispatcher, which only its head calls (declared here for tests and
// benchmarks). Everything else in box/ is internal to the units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"
#include "box_job.h"

namespace viru {

// The heads: write the destination of a ZM_MODE_BOX (edgeBlend 0) or ZM_MODE_BOX_BG job.
void BoxResize24To24(BoxResizeJob job);
void BoxResize24To32(BoxResizeJob job);
void BoxResize32To24(BoxResizeJob job);
void BoxResize32To32(BoxResizeJob job);

// The row dispatchers: one run of `count` destination pixels whose boxes are `height`
// rows high; a height of 0 or above 16 writes nothing.
using BoxRowFn = void (*)(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                          const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                          std::uint32_t height);

void BoxRow24To24(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height);
void BoxRow24To32(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height);
void BoxRow32To24(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height);
void BoxRow32To32(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height);

}  // namespace viru
