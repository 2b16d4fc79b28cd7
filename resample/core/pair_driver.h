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

// How a pair draws an interpolating mode.
enum class Path : std::uint8_t {
  kClamp,       // the bands with the clamp kernels: edge pixels continue
  kBackground,  // the bands with the background-blending kernels
  // The background-blending kernels on field-pair rows, the bottom band's row weights
  // taken as the source's share: the field-pair tables give trailing rows the distance
  // past the last source pair (0 next to it), so they are complemented there and the
  // bottom edge fades like the top one instead of showing the background beside the
  // source and the last source row far from it.
  kFieldsBackground,
};

// The path of each interpolating mode, each on the tables of its own mode. Mode 0 always
// takes the nearest rows and the box modes the pair's box head: the dispatcher gives the
// box modes only to pairs that have one (NormalisedMode).
struct ModePaths {
  Path bilinear;            // ZM_MODE_BILINEAR
  Path bilinearBackground;  // ZM_MODE_BILINEAR_BG
  Path fields;              // ZM_MODE_FIELDS
  Path boxCentred;          // kModeBoxCentred (axis_table.h)
};
// The pairs whose interpolating modes continue their edge pixels, but for
// ZM_MODE_BILINEAR_BG.
inline constexpr ModePaths kClampPaths{Path::kClamp, Path::kBackground, Path::kClamp, Path::kClamp};
// The pairs that blend their edges toward the background in every interpolating mode.
inline constexpr ModePaths kBackgroundPaths{Path::kBackground, Path::kBackground, Path::kBackground,
                                            Path::kBackground};

// A driver names its kernels as RowKernelRef values, so that the chosen target's twin
// of each is looked up by its pair and kind (simd::FasterRowKernel).
struct BandKernels {
  RowKernelRef left, centre, right;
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
  RowKernelRef horizontal;
  RowVertDirect vertical;
};

struct PairDriver {
  ColourFormat src;
  ColourFormat dst;
  RightStartRule rightStart;
  ModePaths paths;             // modes 1, 2, 5 and 6; other modes write nothing
  RowConverter equalWidthRow;  // mode 0 with equal widths, whole rows
  RowKernelRef gather;         // mode 0 otherwise, whole rows
  PathKernels clamp = {};      // empty: no clamp path
  PathKernels background = {};
  // On the background path, the kernel of the right region of row 0 when it lies in the
  // top band and of the last row when it lies in the bottom band; none: the band's own.
  RowKernelRef endRowsRight = {};
  const InteriorShortcuts* shortcuts = nullptr;  // null: none
  // Null: the pair has no box filter, and the dispatcher turns its box modes into the
  // bilinear ones.
  BoxHead boxHead = nullptr;

  constexpr std::uint32_t srcBytes() const { return BytesOf(src); }
  constexpr std::uint32_t dstBytes() const { return BytesOf(dst); }
  constexpr int pair() const { return PairIndexOf(src, dst); }
};

// The records of the sixteen colour pairs, listed by ColourPairDriver: the eleven that follow from
// their formats (SixteenBitPairDriver) in resize_16_bit_pairs.cpp, each other in its own
// resize_*.cpp.
extern const PairDriver kPair24To24, kPair24To32, kPair24To565, kPair24To555;
extern const PairDriver kPair32To24, kPair32To32, kPair32To565, kPair32To555;
extern const PairDriver kPair565To24, kPair565To32, kPair565To565, kPair565To555;
extern const PairDriver kPair555To24, kPair555To32, kPair555To565, kPair555To555;
// The record of a pair index (PairIndexOf): the one list of the colour drivers, which the
// dispatcher runs.
const PairDriver& ColourPairDriver(int pair);

void RunPairDriver(const PairDriver& pair, const ResizeRequest& request);

}  // namespace viru
