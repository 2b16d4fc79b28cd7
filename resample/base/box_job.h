// The record of one call's tables, sizes and bands. A driver fills it once (the driver
// frame) and reads its bands from it; in the box modes it passes it by value to the box
// head of its format pair, which walks the destination rows with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"

namespace viru {

struct BoxResizeJob {
  unsigned char* dst;
  const unsigned char* src;
  const std::uint32_t* colEntries;  // box widths; edge weights in bits 16-31 (ZM_MODE_BOX_BG)
  const SrcOffset* colOffsets;
  const std::uint32_t* rowEntries;  // box heights; edge weights in bits 16-31 (ZM_MODE_BOX_BG)
  const SrcOffset* rowOffsets;
  std::uint32_t dstWidth;
  std::uint32_t dstHeight;
  std::ptrdiff_t dstStride;
  std::int32_t maxStep;  // larger integer step: at most 15 selects the unrolled kernels
  // Columns: left region [0, leftWidth), centre [leftWidth, leftWidth + middleWidth),
  // right [rightStart, dstWidth); the right region is written last where they overlap.
  std::uint32_t rightStart;
  // Rows: top band [0, topHeight), middle [topHeight, bottomStart), bottom from
  // max(topHeight, bottomStart).
  std::uint32_t bottomStart;
  std::uint32_t leftWidth;
  std::uint32_t topHeight;
  std::uint32_t middleWidth;
  std::uint32_t rightWidth;
  std::size_t srcStride;
  unsigned char background[4];  // always black: box edges blend toward black
  std::int32_t edgeBlend;       // nonzero: edge bands blended (ZM_MODE_BOX_BG)
};

using BoxHead = void (*)(BoxResizeJob job);

}  // namespace viru
