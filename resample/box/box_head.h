// The box head: walks the destination rows of a BoxJob and hands every stretch of
// a row to the unit's row dispatcher (boxes up to 16 x 16), to the plain averager
// (larger integer step of 16 or more) or, with blended edges, to the edge averager for
// the top and bottom bands and the left and right regions. The choice of dispatcher or
// plain averager, and of their vector twins, is made once per call.
#pragma once

#include <cstdint>

#include "box_average.h"
#include "box_job.h"
#include "box_row.h"
#include "box_unit.h"
#include "vector_kernels.h"

namespace viru {

// The largest integer step whose boxes still fit the kernels: a step below 16 gives
// boxes of at most 16 source pixels per side.
inline constexpr std::int32_t kMaxKernelStep = 15;

template <BoxUnit kUnit>
void BoxResize(BoxJob job) {
  const bool useKernels = job.maxStep <= kMaxKernelStep;
  // The row dispatcher and the averagers: the chosen vector target's twins where it has
  // them (same bytes).
  constexpr simd::BoxUnitIndex kIndex = simd::BoxUnitIndexOf(kUnit.src, kUnit.dst);
  const simd::VectorKernels& kernels = simd::ChosenKernels();
  const simd::BoxRowVectorFn vectorRow = kernels.boxRow[kIndex];
  const simd::BoxRowVectorFn boxRow = vectorRow != nullptr ? vectorRow : &BoxRow<kUnit>;
  const simd::BoxAverageRowFn vectorAverage = kernels.boxAverage[kIndex];
  const simd::BoxAverageRowEdgeFn vectorEdge = kernels.boxAverageEdge[kIndex];
  // How many leading boxes of the run are of one width and touch, as an integer step
  // makes them: every row shares the column tables, so the vector target counts them once
  // per call (-1: not asked yet). Rows take them whole registers at a time, or all of them
  // at once where they are the whole run of 2x2 boxes that halving makes.
  std::int64_t touching = kernels.touchingBoxes[kIndex] != nullptr ? -1 : 0;
  unsigned char* row = job.dst;
  std::uint32_t y = 0;

  // The run averager of a whole row or of a centre region; every call of one BoxResize
  // passes the same run of columns.
  const auto averageRun = [&](unsigned char* dst, std::uint32_t firstColumn, std::uint32_t count) {
    const unsigned char* srcRow = job.src + job.rowOffsets[y];
    const SrcOffset* offsets = job.colOffsets + firstColumn;
    const std::uint32_t* widths = job.colEntries + firstColumn;
    const std::uint32_t height = job.rowEntries[y];
    if (useKernels && touching != 0 && count != 0) {
      if (touching < 0) touching = kernels.touchingBoxes[kIndex](offsets, widths, count);
      if (height == 2 && widths[0] == 2) {
        if (touching == count) {
          kernels.halvedBoxes[kIndex](dst, srcRow + offsets[0], job.srcStride, count);
          return;
        }
      } else if (touching != 0) {
        const std::uint32_t done =
            kernels.touchingBoxRun[kIndex](dst, srcRow + offsets[0], job.srcStride, height,
                                           static_cast<std::uint32_t>(touching), widths[0]);
        boxRow(dst + std::size_t{done} * kUnit.dstBytes, srcRow, offsets + done, widths + done,
               count - done, job.srcStride, height);
        return;
      }
    }
    if (useKernels) {
      boxRow(dst, srcRow, offsets, widths, count, job.srcStride, height);
    } else {
      const auto rows = static_cast<std::int32_t>(height);
      if (vectorAverage != nullptr) {
        vectorAverage(dst, srcRow, offsets, widths, count, job.srcStride, rows);
      } else {
        BoxAverageRow(dst, srcRow, offsets, widths, count, job.srcStride, rows, kUnit.dstBytes,
                      kUnit.srcBytes);
      }
    }
  };
  const auto blendRun = [&](unsigned char* dst, std::uint32_t firstColumn, std::uint32_t count) {
    const unsigned char* srcRow = job.src + job.rowOffsets[y];
    const SrcOffset* offsets = job.colOffsets + firstColumn;
    const std::uint32_t* entries = job.colEntries + firstColumn;
    if (vectorEdge != nullptr) {
      vectorEdge(dst, srcRow, offsets, entries, count, job.srcStride, job.rowEntries[y],
                 job.background);
    } else {
      BoxAverageRowEdge(dst, srcRow, offsets, entries, count, job.srcStride, job.rowEntries[y],
                        job.maxStep, kUnit.dstBytes, kUnit.srcBytes, job.background);
    }
  };
  const auto at = [&](std::uint32_t column) {
    return row + static_cast<std::size_t>(column) * kUnit.dstBytes;
  };

  if (job.edgeBlend == 0) {
    for (; y < job.dstHeight; ++y, row += job.dstStride) averageRun(row, 0, job.dstWidth);
    return;
  }
  for (; y < job.topHeight; ++y, row += job.dstStride) blendRun(row, 0, job.dstWidth);
  for (; y < job.bottomStart; ++y, row += job.dstStride) {
    blendRun(row, 0, job.leftWidth);
    averageRun(at(job.leftWidth), job.leftWidth, job.middleWidth);
    blendRun(at(job.rightStart), job.rightStart, job.rightWidth);
  }
  for (; y < job.dstHeight; ++y, row += job.dstStride) blendRun(row, 0, job.dstWidth);
}

}  // namespace viru
