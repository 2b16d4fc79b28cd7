// The driver template that every format pair between the colour formats runs: build the
// frame, pick the path of the mode, and run it band by band and region by region, or
// hand the job to the pair's box head. What differs between pairs is stated once per
// pair as a PairDriver.
#pragma once

#include <cstddef>
#include <cstdint>

#include "box_job.h"
#include "driver_frame.h"
#include "resize_request.h"
#include "row_converters.h"
#include "row_kernel.h"

namespace viru {

// How a pair draws a mode.
enum class Path : std::uint8_t {
  kNearest,     // mode-0 rows: a converter or copy for equal widths, a gather otherwise
  kClamp,       // the bands with the clamp kernels: edge pixels continue
  kBackground,  // the bands with the background-blending kernels
  // The background-blending kernels on field-pair rows, the bottom band's row weights
  // taken as the source's share: the field-pair tables give trailing rows the distance
  // past the last source pair (0 next to it), so they are complemented there and the
  // bottom edge fades like the top one instead of showing the background beside the
  // source and the last source row far from it.
  kFieldsBackground,
  kBox,  // the pair's box head
};

struct BandKernels {
  RowKernelFn left, centre, right;
};
struct PathKernels {
  BandKernels top, middle, bottom;
};

using RowVertDirect = void (*)(unsigned char* dst, const unsigned char* srcRow,
                               const unsigned char* background, std::size_t srcStride,
                               std::uint32_t rowEntry, std::uint32_t count);

// Middle-band rows whose row entry is 0 or 0xFFFFFFFF read a single source row: the
// centre region blends along that row only. When the columns map one to one (srcX equal
// to 0.0 and equal widths) such a row is a whole copy of that source row, and the other
// rows' centre region blends vertically without the column table.
struct InteriorShortcuts {
  RowKernelFn horizontal;
  RowVertDirect vertical;
};

struct PairDriver {
  std::uint32_t srcBytes;
  std::uint32_t dstBytes;
  RightStartRule rightStart;
  Path paths[7];               // by mode 0-6; other modes write nothing
  RowConverter equalWidthRow;  // mode 0 with equal widths, whole rows
  RowKernelFn gather;          // mode 0 otherwise, whole rows
  PathKernels clamp;
  PathKernels background;
  // On the background path, the kernel of the right region of row 0 when it lies in the
  // top band and of the last row when it lies in the bottom band; null: the band's own.
  RowKernelFn endRowsRight;
  const InteriorShortcuts* shortcuts;  // null: none
  BoxHead boxHead;                     // null: the box modes write nothing
};

void RunPairDriver(const PairDriver& pair, const ResizeRequest& request);

}  // namespace viru
