#include "pair_driver.h"

#include <cstring>
#include <initializer_list>

#include "bilinear_rows.h"
#include "vector_kernels.h"
#include "viru.h"

namespace viru {
namespace {

unsigned char* DestinationRow(const BoxResizeJob& f, std::uint32_t y) {
  return f.dst + static_cast<std::ptrdiff_t>(y) * f.dstStride;
}

// The chosen vector target's twins of a path's kernels, where it has them.
PathKernels Faster(const PathKernels& path) {
  PathKernels faster = path;
  for (BandKernels* band : {&faster.top, &faster.middle, &faster.bottom}) {
    for (RowKernelFn* kernel : {&band->left, &band->centre, &band->right}) {
      if (*kernel != nullptr) *kernel = simd::FasterRowKernel(*kernel);
    }
  }
  return faster;
}

void RunNearest(const PairDriver& pair, const ResizeRequest& r, const BoxResizeJob& f) {
  const RowKernelFn gather = simd::FasterRowKernel(pair.gather);
  const RowConverter equalWidthRow = simd::FasterRowConverter(pair.equalWidthRow);
  for (std::uint32_t y = 0; y < r.dstHeight; ++y) {
    const unsigned char* srcRow = r.src + f.rowOffsets[y];
    if (r.dstWidth == r.srcWidth) equalWidthRow(DestinationRow(f, y), srcRow, r.dstWidth);
    else
      gather(DestinationRow(f, y), srcRow, r.background, f.colOffsets, nullptr, 0, 0, r.dstWidth);
  }
}

void RunBands(const PairDriver& pair, const ResizeRequest& r, const DriverFrame& frame, Path path) {
  const BoxResizeJob& f = frame.job;
  const bool blending = path == Path::kBackground || path == Path::kFieldsBackground;
  const PathKernels& scalarKernels = blending ? pair.background : pair.clamp;
  const PathKernels kernels = Faster(scalarKernels);
  RowKernelFn endRowsRight = blending ? pair.endRowsRight : nullptr;
  if (endRowsRight != nullptr) endRowsRight = simd::FasterRowKernel(endRowsRight);
  const bool complementTrailingRows = path == Path::kFieldsBackground;
  const InteriorShortcuts* shortcuts = pair.shortcuts;
  const bool identity = shortcuts != nullptr && r.srcX == 0.0 && r.dstWidth == r.srcWidth;
  const std::uint32_t bottomBand = frame.bottomBandStart();
  // The middle band's bilinear centre in two passes on the chosen vector target, when
  // it has one; otherwise the pair's one-pass kernel.
  simd::BilinearRows bilinearRows(scalarKernels.middle.centre, pair.dstBytes, f.middleWidth);
  const RowKernelFn shortcutHorizontal =
      shortcuts != nullptr ? simd::FasterRowKernel(shortcuts->horizontal) : nullptr;
  const RowVertDirect shortcutVertical =
      shortcuts != nullptr ? simd::FasterRowVertDirect(shortcuts->vertical) : nullptr;
  const RowConverter equalWidthRow = simd::FasterRowConverter(pair.equalWidthRow);

  for (std::uint32_t y = 0; y < r.dstHeight; ++y) {
    const BandKernels& band = y < f.topHeight  ? kernels.top
                              : y < bottomBand ? kernels.middle
                                               : kernels.bottom;
    unsigned char* dstRow = DestinationRow(f, y);
    const unsigned char* srcRow = r.src + f.rowOffsets[y];
    const std::uint32_t rowEntry =
        complementTrailingRows && y >= bottomBand ? ~f.rowEntries[y] : f.rowEntries[y];
    const auto region = [&](RowKernelFn kernel, const unsigned char* source, std::uint32_t first,
                            std::uint32_t count) {
      kernel(dstRow + std::size_t{pair.dstBytes} * first, source, r.background,
             f.colOffsets + first, f.colEntries + first, r.srcStride, rowEntry, count);
    };

    RowKernelFn centre = band.centre;
    const unsigned char* centreRow = srcRow;
    const bool middle = y >= f.topHeight && y < bottomBand;
    if (middle && shortcuts != nullptr) {
      const bool oneRow = rowEntry == 0 || rowEntry == 0xFFFFFFFFu;
      // Weight 255 in every byte: the lower source row alone.
      const unsigned char* single = rowEntry == 0 ? srcRow : srcRow + r.srcStride;
      if (identity && oneRow) {
        equalWidthRow(dstRow, single, r.srcWidth);
        continue;
      }
      if (identity) {
        region(band.left, srcRow, 0, f.leftWidth);
        shortcutVertical(dstRow + std::size_t{pair.dstBytes} * f.leftWidth, srcRow, r.background,
                         r.srcStride, rowEntry, f.middleWidth);
        region(band.right, srcRow, f.rightStart, f.rightWidth);
        continue;
      }
      if (oneRow) {
        centre = shortcutHorizontal;
        centreRow = single;
      }
    }

    RowKernelFn right = band.right;
    if (endRowsRight != nullptr &&
        ((y == 0 && y < f.topHeight) || (y == r.dstHeight - 1 && y >= bottomBand)))
      right = endRowsRight;

    region(band.left, srcRow, 0, f.leftWidth);
    if (middle && centre == kernels.middle.centre && bilinearRows.ready()) {
      bilinearRows.Run(dstRow + std::size_t{pair.dstBytes} * f.leftWidth, centreRow, r.background,
                       f.colOffsets + f.leftWidth, f.colEntries + f.leftWidth, r.srcStride,
                       rowEntry);
    } else {
      region(centre, centreRow, f.leftWidth, f.middleWidth);
    }
    region(right, srcRow, f.rightStart, f.rightWidth);
  }
}

}  // namespace

void RunPairDriver(const PairDriver& pair, const ResizeRequest& request) {
  const auto frame = DriverFrame::Build(request, pair.srcBytes, pair.rightStart);
  if (!frame) return;  // a mode without tables, or no memory: nothing is written
  switch (pair.paths[request.mode]) {
    case Path::kNearest: RunNearest(pair, request, frame->job); break;
    case Path::kBox:
      if (pair.boxHead != nullptr) pair.boxHead(frame->job);
      break;
    case Path::kClamp:
    case Path::kBackground:
    case Path::kFieldsBackground: RunBands(pair, request, *frame, pair.paths[request.mode]); break;
  }
}

}  // namespace viru
