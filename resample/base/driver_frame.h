// What every format-pair driver shares: the axis tables of one call in one block (TableStore),
// and the split of the destination into bands (rows) and regions (columns), held in the record
// that the box heads take inside their job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"
#include "box_job.h"
#include "resize_request.h"
#include "table_store.h"

namespace viru {

// Where a pair's right region starts, from the column table's bounds. The pairs differ
// in whether the right region may start before the left region ends, and in what happens
// when every column lies before the source.
using RightStartRule = std::uint32_t (*)(std::uint32_t leftWidth, std::uint32_t trailStart,
                                         std::uint32_t dstWidth);

// The three rules below hold the last column in the right region, whose edge kernels
// blend it with the background or stop interpolating along the row, except where it
// lies inside the source: when no column reaches the source's last column (trailStart
// is dstWidth) and some column lies at or after the source's start, the right region is
// empty and the centre kernels draw the last column like every inner one. So a window
// wholly inside the source never shows the background or a stretched edge there.

// Raised to the left region's end, then clamped to the last column, so the last column
// is in the right region when every column lies before the source.
std::uint32_t RightStartRaisedThenLast(std::uint32_t leftWidth, std::uint32_t trailStart,
                                       std::uint32_t dstWidth);
// Raised to the left region's end: when every column lies before the source the right
// region is empty.
std::uint32_t RightStartRaised(std::uint32_t leftWidth, std::uint32_t trailStart,
                               std::uint32_t dstWidth);
// At most the last column, never raised: the left and right regions may overlap.
std::uint32_t RightStartLast(std::uint32_t leftWidth, std::uint32_t trailStart,
                             std::uint32_t dstWidth);
// The trailing columns only: empty when no column lies beyond the source.
std::uint32_t RightStartTrailing(std::uint32_t leftWidth, std::uint32_t trailStart,
                                 std::uint32_t dstWidth);

class DriverFrame {
 public:
  DriverFrame() = default;
  DriverFrame(const DriverFrame&) = delete;
  DriverFrame& operator=(const DriverFrame&) = delete;

  // Fills both tables and fixes the bands. Returns false when the mode has no tables
  // (outside 0-6) or the tables cannot be allocated: the driver then writes nothing.
  bool Build(const ResizeRequest& request, std::uint32_t srcPixelBytes, RightStartRule rightStart);

  // The tables, sizes and bands of the call.
  FrameLayout layout{};

  // The job of the pair's box head in ZM_MODE_BOX and ZM_MODE_BOX_BG (request.mode).
  BoxJob BoxJobFor(const ResizeRequest& request) const;

  std::uint32_t bottomBandStart() const {
    return layout.topHeight > layout.bottomStart ? layout.topHeight : layout.bottomStart;
  }
  // In ZM_MODE_FIELDS: whether destination row y reads a source row inside the source
  // (AxisBounds::fieldRowsEnd).
  bool FieldRowInside(std::uint32_t y) const { return y < fieldRowsEnd_[y % 2]; }

 private:
  TableStore tables_;
  std::uint32_t fieldRowsEnd_[2] = {};
};

}  // namespace viru
