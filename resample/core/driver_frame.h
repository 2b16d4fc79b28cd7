// What every format-pair driver shares: the axis tables of one call in one heap block,
// and the split of the destination into bands (rows) and regions (columns).
#pragma once

#include <cstdint>
#include <memory>

#include "axis_table.h"
#include "box_job.h"
#include "resize_request.h"

namespace viru {

class DriverFrame {
 public:
  // Allocates and fills both tables and fixes the bands. Returns null when the mode
  // has no tables (outside 0-6) or the block cannot be allocated: the driver then
  // writes nothing.
  static std::unique_ptr<DriverFrame> Build(const ResizeRequest& request,
                                            std::uint32_t srcPixelBytes,
                                            std::uint32_t dstPixelBytes);

  // Tables: per destination column and per destination row.
  std::uint32_t* colEntries;
  SrcOffset* colOffsets;
  std::uint32_t* rowEntries;
  SrcOffset* rowOffsets;

  // Columns: left region [0, leftWidth), centre [leftWidth, leftWidth + middleWidth),
  // right [rightStart, dstWidth). The last column always lies in the right region.
  std::uint32_t leftWidth;
  std::uint32_t rightStart;
  std::uint32_t rightWidth;
  std::uint32_t middleWidth;
  // Rows: top band [0, topHeight), middle [topHeight, bottomStart), bottom from
  // max(topHeight, bottomStart).
  std::uint32_t topHeight;
  std::uint32_t bottomStart;
  std::uint32_t middleByteOffset;
  std::uint32_t rightByteOffset;
  std::int32_t maxStep;  // the larger integer step, saturated to 32 bits

  std::uint32_t bottomBandStart() const { return topHeight > bottomStart ? topHeight : bottomStart; }

  // The record handed to a box head; its edges always blend toward black.
  BoxResizeJob MakeBoxJob(const ResizeRequest& request) const;

 private:
  DriverFrame() = default;
  std::unique_ptr<std::byte[]> block_;
};

}  // namespace viru
