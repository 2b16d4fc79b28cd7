// The record of one call's tables, sizes and bands: the driver frame fills it once for
// every mode, the format-pair driver walks the destination by it, and a box head takes it
// inside its BoxJob.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"

namespace viru {

struct FrameLayout {
  unsigned char* dst;
  const unsigned char* src;
  // Box modes: box sizes, with edge weights in bits 16-31 for ZM_MODE_BOX_BG; the
  // interpolating modes: weights (AxisTable).
  const std::uint32_t* colEntries;
  const SrcOffset* colOffsets;
  const std::uint32_t* rowEntries;
  const SrcOffset* rowOffsets;
  std::uint32_t dstWidth;
  std::uint32_t dstHeight;
  std::ptrdiff_t dstStride;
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
};

}  // namespace viru
