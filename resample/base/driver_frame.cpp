/*
 * Builds one call's column and row tables in a single block and splits the destination into bands
 * and regions for the format-pair drivers. Build must succeed first, because BoxJobFor copies the
 * layout it fills. Build checks the mode, carves the block into offsets followed by entries, fills
 * each axis with BuildAxisTable, and derives the regions. The right region's start comes from one
 * of the four rule functions, which the driver passes in.
 */
#include "driver_frame.h"

#include <algorithm>

#include "viru.h"

namespace viru {
namespace {

// No column reaches the source's last column, and not every column lies before the
// source: the last column lies inside it and belongs to the centre region.
bool LastColumnInside(std::uint32_t leftWidth, std::uint32_t trailStart, std::uint32_t dstWidth) {
  // Example: leftWidth 2, trailStart 10, dstWidth 10 is true, so the last column goes to the
  // centre kernels.
  return trailStart >= dstWidth && leftWidth < dstWidth;
}

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
std::int32_t SaturatingStep(double step) {
  // NaN is the only value unequal to itself; finite steps truncate, so 2.5 gives 2 and -1.5 gives
  // -1.
  if (!(step == step)) return 0;
  if (step >= 2147483647.0) return INT32_MAX;
  if (step <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(step);
}

}  // namespace

std::uint32_t RightStartRaisedThenLast(std::uint32_t leftWidth, std::uint32_t trailStart,
                                       std::uint32_t dstWidth) {
  // Example: all 10 columns before the source (leftWidth 10, trailStart 10). RightStartRaised
  // gives max(10, 9) = 10, and clamping to 9 puts the last column in the right region.
  if (LastColumnInside(leftWidth, trailStart, dstWidth)) return dstWidth;
  return std::min(RightStartRaised(leftWidth, trailStart, dstWidth), dstWidth - 1);
}

std::uint32_t RightStartRaised(std::uint32_t leftWidth, std::uint32_t trailStart,
                               std::uint32_t dstWidth) {
  return std::max(leftWidth, RightStartLast(leftWidth, trailStart, dstWidth));
}

std::uint32_t RightStartLast(std::uint32_t leftWidth, std::uint32_t trailStart,
                             std::uint32_t dstWidth) {
  if (LastColumnInside(leftWidth, trailStart, dstWidth)) return dstWidth;
  return std::min(trailStart, dstWidth - 1);
}

std::uint32_t RightStartTrailing(std::uint32_t, std::uint32_t trailStart, std::uint32_t) {
  return trailStart;
}

bool DriverFrame::Build(const ResizeRequest& r, std::uint32_t srcPixelBytes,
                        RightStartRule rightStart) {
  if (r.mode < ZM_MODE_NEAREST || r.mode > kModeBoxCentred) return false;

  // One block for both tables; sizes in 64 bits so that no picture size can wrap them.
  const std::uint64_t items = std::uint64_t{r.dstWidth} + r.dstHeight;
  // All offsets come first, then all entries; in each array the dstWidth column items precede the
  // row items.
  std::byte* block = tables_.Block(items * (sizeof(SrcOffset) + sizeof(std::uint32_t)));
  if (block == nullptr) return false;
  auto* offsets = reinterpret_cast<SrcOffset*>(block);
  auto* entries = reinterpret_cast<std::uint32_t*>(offsets + items);
  std::uint32_t* colEntries = entries;
  std::uint32_t* rowEntries = entries + r.dstWidth;
  SrcOffset* colOffsets = offsets;
  SrcOffset* rowOffsets = offsets + r.dstWidth;

  AxisBounds cols{};
  // Field handling concerns rows only, so columns are built as bilinear. Columns step by pixel
  // bytes, rows by the source stride.
  BuildAxisTable(r.dstWidth, r.srcWidth, colEntries, colOffsets, srcPixelBytes, r.srcX, r.stepX,
                 &cols, r.mode == ZM_MODE_FIELDS ? ZM_MODE_BILINEAR : r.mode);
  AxisBounds rows{};
  BuildAxisTable(r.dstHeight, r.srcHeight, rowEntries, rowOffsets, r.srcStride, r.srcY, r.stepY,
                 &rows, r.mode);

  FrameLayout& job = layout;
  job.dst = r.dst;
  job.src = r.src;
  job.colEntries = colEntries;
  job.colOffsets = colOffsets;
  job.rowEntries = rowEntries;
  job.rowOffsets = rowOffsets;
  job.dstWidth = r.dstWidth;
  job.dstHeight = r.dstHeight;
  job.dstStride = r.dstStride;
  job.leftWidth = cols.leadCount;
  job.rightStart = rightStart(cols.leadCount, cols.trailStart, r.dstWidth);
  job.rightWidth = r.dstWidth - job.rightStart;
  // The sum is 64-bit so it cannot wrap. Example: leftWidth 3, rightStart 8, dstWidth 10 gives
  // rightWidth 2 and a middle of 5; overlap gives 0.
  const bool regionsMeet = std::uint64_t{job.leftWidth} + job.rightWidth >= r.dstWidth;
  job.middleWidth = regionsMeet ? 0 : job.rightStart - job.leftWidth;
  job.topHeight = rows.leadCount;
  job.bottomStart = rows.trailStart;
  // These are kept outside the layout because only FieldRowInside reads them.
  fieldRowsEnd_[0] = rows.fieldRowsEnd[0];
  fieldRowsEnd_[1] = rows.fieldRowsEnd[1];
  job.srcStride = r.srcStride;
  return true;
}

BoxJob DriverFrame::BoxJobFor(const ResizeRequest& r) const {
  BoxJob job{};
  static_cast<FrameLayout&>(job) = layout;
  // Example: stepX 2.5, stepY 16.2 give maxStep 16.
  job.maxStep = std::max(SaturatingStep(r.stepX), SaturatingStep(r.stepY));
  job.edgeBlend = r.mode == ZM_MODE_BOX_BG ? 1 : 0;
  return job;
}

}  // namespace viru
