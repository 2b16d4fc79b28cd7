// The record by which a driver between 24-bit and 32-bit pixels hands a box-mode job to
// the box head of its format pair, and the heads themselves.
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
  std::uint32_t reserved1;
  std::uint32_t rightStart;
  std::uint32_t bottomStart;
  std::uint32_t leftWidth;
  std::uint32_t topHeight;
  std::uint32_t middleWidth;
  std::uint32_t rightWidth;
  std::uint32_t middleByteOffset;  // not read by the heads
  std::uint32_t rightByteOffset;   // not read by the heads
  std::size_t srcStride;
  std::uint32_t reserved2;
  unsigned char background[4];  // always black: box edges blend toward black
  std::int32_t edgeBlend;       // nonzero: edge bands blended (ZM_MODE_BOX_BG)
};

void BoxResize24To24(BoxResizeJob job);

}  // namespace viru
