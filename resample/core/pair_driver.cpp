#include "pair_driver.h"

#include <cstring>
#include <initializer_list>

#include "bilinear_rows.h"
#include "vector_kernels.h"
#include "viru.h"

namespace viru {
namespace {

unsigned char* DestinationRow(const FrameLayout& f, std::uint32_t y) {
  return f.dst + static_cast<std::ptrdiff_t>(y) * f.dstStride;
}

// The kernels a call runs: the chosen vector target's twins of a path's kernels, where
// it has them.
struct ChosenBand {
  RowKernelFn left, centre, right;
};
struct ChosenPath {
  ChosenBand top, middle, bottom;
};
// A run of a few pixels costs a vector kernel a whole block; the portable kernel, which
// writes the same bytes, is cheaper there. Every call has a few such runs at the edges.
constexpr std::uint32_t kMinVectorRun = 4;
// The centre kernels read two neighbours a pixel: a run shorter than the widest block
// costs their vector twins a block gathered through buffers, which the portable kernel
// beats (measured on 8x8 -> 4x4 calls). The middle band's bilinear centre keeps its
// vector twin from kMinVectorRun on: where halving makes its columns read touching
// pairs, a short run copies them into one block, which stays ahead.
constexpr std::uint32_t kMinVectorCentre = 8;
RowKernelFn KernelForRun(const simd::VectorKernels& table, const RowKernelRef& kernel,
                         std::uint32_t run, std::uint32_t minRun = kMinVectorRun) {
  return run < minRun ? kernel.scalar : simd::FasterRowKernel(table, kernel);
}
ChosenBand Faster(const simd::VectorKernels& table, const BandKernels& band, const FrameLayout& f) {
  return {KernelForRun(table, band.left, f.leftWidth),
          KernelForRun(table, band.centre, f.middleWidth, kMinVectorCentre),
          KernelForRun(table, band.right, f.rightWidth)};
}
// Only the bands that have rows: a small call often has the middle band alone.
ChosenPath Faster(const simd::VectorKernels& table, const PathKernels& path, const FrameLayout& f,
                  std::uint32_t bottomBand, bool middleKernelsBelow) {
  ChosenPath chosen{};
  if (f.topHeight > 0) chosen.top = Faster(table, path.top, f);
  if (bottomBand > f.topHeight || middleKernelsBelow) chosen.middle = Faster(table, path.middle, f);
  if (f.dstHeight > bottomBand) chosen.bottom = Faster(table, path.bottom, f);
  return chosen;
}

void RunNearest(const PairDriver& pair, const ResizeRequest& r, const FrameLayout& f) {
  const simd::VectorKernels& table = simd::ChosenKernels();
  const RowKernelFn gather = simd::FasterRowKernel(table, pair.gather);
  const RowConverter equalWidthRow =
      simd::FasterRowConverter(table, pair.pair(), pair.equalWidthRow);
  // A gather reads its source row at scattered offsets, which the hardware prefetchers
  // follow poorly; the span of the next row it reads is asked for ahead, a cache line at
  // a time, while this row is gathered.
  const SrcOffset first = f.colOffsets[0], last = f.colOffsets[r.dstWidth - 1];
  const SrcOffset spanStart = first < last ? first : last;
  const SrcOffset spanEnd = (first < last ? last : first) + pair.srcBytes();
  for (std::uint32_t y = 0; y < r.dstHeight; ++y) {
    const unsigned char* srcRow = r.src + f.rowOffsets[y];
    if (r.dstWidth == r.srcWidth) {
      equalWidthRow(DestinationRow(f, y), srcRow, r.dstWidth);
      continue;
    }
    if (y + 1 < r.dstHeight) {
      const unsigned char* next = r.src + f.rowOffsets[y + 1];
      for (SrcOffset b = spanStart; b < spanEnd; b += 64) __builtin_prefetch(next + b);
    }
    gather(DestinationRow(f, y), srcRow, r.background, f.colOffsets, nullptr, 0, 0, r.dstWidth);
  }
}

void RunBands(const PairDriver& pair, const ResizeRequest& r, const DriverFrame& frame, Path path) {
  const FrameLayout& f = frame.layout;
  const bool blending = path == Path::kBackground || path == Path::kFieldsBackground;
  const PathKernels& scalarKernels = blending ? pair.background : pair.clamp;
  const simd::VectorKernels& table = simd::ChosenKernels();
  const std::uint32_t bottomBand = frame.bottomBandStart();
  // Field rows of the bottom band that read a source row inside the source are drawn
  // from that row alone, as the middle band draws a row of weight 0, with no distance to
  // a lower row: a field-mode reduction of the whole picture never shows the background.
  const bool fieldRowsFromSource = r.mode == ZM_MODE_FIELDS && blending;
  const ChosenPath kernels =
      Faster(table, scalarKernels, f, bottomBand, fieldRowsFromSource && r.dstHeight > bottomBand);
  const RowKernelFn endRowsRight =
      blending ? KernelForRun(table, pair.endRowsRight, f.rightWidth) : nullptr;
  const bool complementTrailingRows = path == Path::kFieldsBackground;
  const InteriorShortcuts* shortcuts = pair.shortcuts;
  const bool identity = shortcuts != nullptr && r.srcX == 0.0 && r.dstWidth == r.srcWidth;
  // The middle band's bilinear centre in two passes on the chosen vector target, when
  // it has one; otherwise the pair's one-pass kernel.
  simd::BilinearRows bilinearRows(
      f.middleWidth >= kMinVectorRun ? scalarKernels.middle.centre : RowKernelRef{}, f.middleWidth,
      table);
  const RowKernelFn shortcutHorizontal =
      shortcuts != nullptr ? simd::FasterRowKernel(table, shortcuts->horizontal) : nullptr;
  const RowVertDirect shortcutVertical =
      shortcuts != nullptr ? simd::FasterRowVertDirect(table, pair.pair(), shortcuts->vertical)
                           : nullptr;
  const RowConverter equalWidthRow =
      identity ? simd::FasterRowConverter(table, pair.pair(), pair.equalWidthRow) : nullptr;

  for (std::uint32_t y = 0; y < r.dstHeight; ++y) {
    const bool fromSource = fieldRowsFromSource && y >= bottomBand && frame.FieldRowInside(y);
    const bool middle = (y >= f.topHeight && y < bottomBand) || fromSource;
    const ChosenBand& band = middle            ? kernels.middle
                             : y < f.topHeight ? kernels.top
                                               : kernels.bottom;
    unsigned char* dstRow = DestinationRow(f, y);
    const unsigned char* srcRow = r.src + f.rowOffsets[y];
    const std::size_t rowDistance = fromSource ? 0 : r.srcStride;
    const std::uint32_t rowEntry = fromSource                                  ? 0
                                   : complementTrailingRows && y >= bottomBand ? ~f.rowEntries[y]
                                                                               : f.rowEntries[y];
    const auto region = [&](RowKernelFn kernel, const unsigned char* source, std::uint32_t first,
                            std::uint32_t count) {
      // An empty region writes nothing; a small call saves the call.
      if (count == 0) return;
      kernel(dstRow + std::size_t{pair.dstBytes()} * first, source, r.background,
             f.colOffsets + first, f.colEntries + first, rowDistance, rowEntry, count);
    };

    RowKernelFn centre = band.centre;
    const unsigned char* centreRow = srcRow;
    bool bilinearCentre = middle;  // the middle band's own centre kernel
    if (middle && shortcuts != nullptr) {
      const bool oneRow = rowEntry == 0 || rowEntry == 0xFFFFFFFFu;
      // Weight 255 in every byte: the lower source row alone.
      const unsigned char* single = rowEntry == 0 ? srcRow : srcRow + rowDistance;
      if (identity && oneRow) {
        equalWidthRow(dstRow, single, r.srcWidth);
        continue;
      }
      if (identity) {
        region(band.left, srcRow, 0, f.leftWidth);
        shortcutVertical(dstRow + std::size_t{pair.dstBytes()} * f.leftWidth, srcRow, r.background,
                         rowDistance, rowEntry, f.middleWidth);
        region(band.right, srcRow, f.rightStart, f.rightWidth);
        continue;
      }
      if (oneRow) {
        centre = shortcutHorizontal;
        centreRow = single;
        bilinearCentre = false;
      }
    }

    RowKernelFn right = band.right;
    if (endRowsRight != nullptr &&
        ((y == 0 && y < f.topHeight) || (y == r.dstHeight - 1 && y >= bottomBand && !middle)))
      right = endRowsRight;

    region(band.left, srcRow, 0, f.leftWidth);
    if (bilinearCentre && bilinearRows.ready()) {
      bilinearRows.Run(dstRow + std::size_t{pair.dstBytes()} * f.leftWidth, centreRow, r.background,
                       f.colOffsets + f.leftWidth, f.colEntries + f.leftWidth, rowDistance,
                       rowEntry);
    } else {
      region(centre, centreRow, f.leftWidth, f.middleWidth);
    }
    region(right, srcRow, f.rightStart, f.rightWidth);
  }
}

}  // namespace

const PairDriver& ColourPairDriver(int pair) {
  static const PairDriver* const kDrivers[kColourPairCount] = {
      &kPair24To24,  &kPair24To32,  &kPair24To565,  &kPair24To555,  &kPair32To24,   &kPair32To32,
      &kPair32To565, &kPair32To555, &kPair565To24,  &kPair565To32,  &kPair565To565, &kPair565To555,
      &kPair555To24, &kPair555To32, &kPair555To565, &kPair555To555,
  };
  return *kDrivers[pair];
}

void RunPairDriver(const PairDriver& pair, const ResizeRequest& request) {
  DriverFrame frame;
  // A mode without tables, or no memory: nothing is written.
  if (!frame.Build(request, pair.srcBytes(), pair.rightStart)) return;
  switch (request.mode) {
    case ZM_MODE_NEAREST: RunNearest(pair, request, frame.layout); break;
    case ZM_MODE_BOX:
    case ZM_MODE_BOX_BG:
      if (pair.boxHead != nullptr) pair.boxHead(frame.BoxJobFor(request));
      break;
    case ZM_MODE_BILINEAR: RunBands(pair, request, frame, pair.paths.bilinear); break;
    case ZM_MODE_BILINEAR_BG: RunBands(pair, request, frame, pair.paths.bilinearBackground); break;
    case ZM_MODE_FIELDS: RunBands(pair, request, frame, pair.paths.fields); break;
    case kModeBoxCentred: RunBands(pair, request, frame, pair.paths.boxCentred); break;
  }
}

}  // namespace viru
