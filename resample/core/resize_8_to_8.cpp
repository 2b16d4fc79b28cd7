// The single-channel 8-bit driver. It stands apart from the colour drivers: tables of
// its own (gray8_tables.h), no background, and three behaviours only: nearest
// neighbour in mode 0, field pairs on the rows in mode 5, and bilinear with the edge
// pixels continued for every other mode value, the box modes and unknown modes included.
// Outside the source the rows and columns repeat the nearest pixel of the upper source
// row, without vertical blending.
#include <cstring>

#include "drivers.h"
#include "gray8_tables.h"
#include "gray_bilinear_rows.h"
#include "row_kernels_8.h"
#include "table_store.h"
#include "viru.h"

namespace viru {
namespace {

struct Tables8 {
  TableStore store;
  SrcOffset* rowOffsets;
  std::uint32_t* rowEntries;
  std::uint32_t* colIndices;
  std::uint8_t* colWeights;
  AxisBounds cols, rows;
};

// All four arrays in one block, sized in 64 bits so that no picture size wraps it.
std::uint64_t TableBytes(const ResizeRequest& r) {
  const std::uint64_t w = r.dstWidth, h = r.dstHeight;
  return h * sizeof(SrcOffset) + (h + w) * sizeof(std::uint32_t) + w;
}
void Place(const ResizeRequest& r, std::byte* block, Tables8& t) {
  t.rowOffsets = reinterpret_cast<SrcOffset*>(block);
  t.rowEntries = reinterpret_cast<std::uint32_t*>(t.rowOffsets + r.dstHeight);
  t.colIndices = t.rowEntries + r.dstHeight;
  t.colWeights = reinterpret_cast<std::uint8_t*>(t.colIndices + r.dstWidth);
}
void Build(const ResizeRequest& r, Tables8& t) {
  t.cols = t.rows = AxisBounds{};
  BuildColumnTable8(r.dstWidth, r.srcWidth, t.colWeights, t.colIndices, r.srcX, r.stepX, &t.cols,
                    r.mode);
  BuildRowTable8(r.dstHeight, r.srcHeight, t.rowEntries, t.rowOffsets, r.srcStride, r.srcY, r.stepY,
                 &t.rows, r.mode);
}

bool Prepare(const ResizeRequest& r, Tables8& t) {
  std::byte* block = t.store.Block(TableBytes(r));
  if (block == nullptr) return false;
  Place(r, block, t);
  Build(r, t);
  return true;
}

}  // namespace

void Resize8To8(const ResizeRequest& r) {
  Tables8 t;
  if (!Prepare(r, t)) return;
  const AxisBounds cols = t.cols, rows = t.rows;
  // The right region starts where the builder says: the last column is not forced into it.
  const std::uint32_t leftWidth = cols.leadCount;
  const std::uint32_t rightStart = cols.trailStart;
  const std::uint32_t rightWidth = r.dstWidth - rightStart;
  const std::uint32_t middleWidth = leftWidth < rightStart ? rightStart - leftWidth : 0;

  const bool nearest = r.mode == ZM_MODE_NEAREST;
  // The vertical-only case: the columns are taken as the identity, whatever stepX is.
  const bool verticalOnly = !nearest && r.srcX == 0.0 && r.dstWidth == r.srcWidth;
  const std::size_t width = r.dstWidth;
  const std::size_t stride = r.srcStride;

  // The chosen target's kernels, asked once; a null entry runs the scalar kernel.
  const simd::VectorKernels& kernels = simd::ChosenKernels();
  const simd::GrayGatherFn gatherKernel =
      kernels.gray.gather != nullptr ? kernels.gray.gather : &RowGather8To8;
  // The edge regions are often empty: a small call skips their calls.
  const auto gather = [gatherKernel](unsigned char* dst, const unsigned char* srcRow,
                                     const std::uint32_t* indices, std::uint32_t count) {
    if (count != 0) gatherKernel(dst, srcRow, indices, count);
  };
  const simd::GrayBilinearFn bilinear =
      kernels.gray.bilinear != nullptr ? kernels.gray.bilinear : &RowBilinear8To8;
  // The vertical-only kernel is the vertical blend of the row and the row below it.
  const auto vertical = [&](unsigned char* dst, const unsigned char* srcRow, std::uint32_t entry) {
    if (kernels.blendRows != nullptr) {
      kernels.blendRows(dst, srcRow, srcRow + stride, entry, middleWidth);
    } else {
      RowVert8To8(dst, srcRow, stride, entry, middleWidth);
    }
  };

  std::uint32_t y = 0;
  const auto each = [&](std::uint32_t end, auto&& drawRow) {
    for (; y < end && y < r.dstHeight; ++y)
      drawRow(r.dst + static_cast<std::ptrdiff_t>(y) * r.dstStride, r.src + t.rowOffsets[y]);
  };
  const auto gatherRow = [&](unsigned char* dst, const unsigned char* srcRow) {
    gather(dst, srcRow, t.colIndices, r.dstWidth);
  };
  const auto copyRow = [&](unsigned char* dst, const unsigned char* srcRow) {
    std::memcpy(dst, srcRow, width);
  };

  if (nearest) {
    if (r.dstWidth == r.srcWidth) each(r.dstHeight, copyRow);
    else each(r.dstHeight, gatherRow);
    return;
  }
  if (verticalOnly) {
    each(rows.leadCount, copyRow);
    each(rows.trailStart, [&](unsigned char* dst, const unsigned char* srcRow) {
      const std::uint32_t entry = t.rowEntries[y];
      if (entry == 0) return copyRow(dst, srcRow);
      if (entry == 0xFFFFFFFFu) return copyRow(dst, srcRow + stride);
      gather(dst, srcRow, t.colIndices, leftWidth);
      // Destination column leftWidth + j takes source column j.
      vertical(dst + leftWidth, srcRow, entry);
      gather(dst + rightStart, srcRow, t.colIndices + rightStart, rightWidth);
    });
  } else {
    // The interior in two passes on the chosen vector target, where rows are shared.
    simd::GrayBilinearRows grayRows(middleWidth, kernels);
    each(rows.leadCount, gatherRow);
    each(rows.trailStart, [&](unsigned char* dst, const unsigned char* srcRow) {
      gather(dst, srcRow, t.colIndices, leftWidth);
      if (grayRows.ready()) {
        grayRows.Run(dst + leftWidth, srcRow, t.colIndices + leftWidth, t.colWeights + leftWidth,
                     stride, t.rowEntries[y]);
      } else {
        bilinear(dst + leftWidth, srcRow, t.colIndices + leftWidth, t.colWeights + leftWidth,
                 stride, t.rowEntries[y], middleWidth);
      }
      gather(dst + rightStart, srcRow, t.colIndices + rightStart, rightWidth);
    });
  }
  each(r.dstHeight, gatherRow);
}

}  // namespace viru
