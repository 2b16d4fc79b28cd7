/*
 * Builds the per-call state that a format-pair driver needs. One heap block holds the column and
 * row tables, which BuildAxisTable fills. The destination is split into left, centre and right
 * column regions and top, middle and bottom row bands, and the larger step is saturated.
 * MakeBoxJob copies that state, with the request's buffers, into a box-mode record. The record's
 * table pointers point into the frame's block, so the frame must outlive any job made from it.
 */
#include "driver_frame.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "viru.h"

namespace viru {
namespace {

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
std::int32_t SaturatingStep(double step) {
  // Only NaN compares unequal to itself.
  if (!(step == step)) return 0;
  // Out-of-range steps clamp; for example, 3e9 gives INT32_MAX instead of undefined conversion.
  if (step >= 2147483647.0) return INT32_MAX;
  if (step <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(step);
}

}  // namespace

std::unique_ptr<DriverFrame> DriverFrame::Build(const ResizeRequest& r,
                                                std::uint32_t srcPixelBytes,
                                                std::uint32_t dstPixelBytes) {
  if (r.mode < ZM_MODE_NEAREST || r.mode > kModeBoxCentred) return nullptr;

  std::unique_ptr<DriverFrame> frame(new (std::nothrow) DriverFrame);
  if (!frame) return nullptr;
  // Steps 2.7 and 4.2 give a maxStep of 4.
  frame->maxStep = std::max(SaturatingStep(r.stepX), SaturatingStep(r.stepY));

  // One block for both tables; sizes in 64 bits so that no picture size can wrap them.
  const std::uint64_t items = std::uint64_t{r.dstWidth} + r.dstHeight;
  const std::uint64_t bytes = items * (sizeof(SrcOffset) + sizeof(std::uint32_t));
  frame->block_.reset(new (std::nothrow) std::byte[bytes]);
  if (!frame->block_) return nullptr;
  auto* offsets = reinterpret_cast<SrcOffset*>(frame->block_.get());
  // The block holds all the offsets first, then the same count of entries.
  auto* entries = reinterpret_cast<std::uint32_t*>(offsets + items);
  frame->colOffsets = offsets;
  frame->rowOffsets = offsets + r.dstWidth;
  frame->colEntries = entries;
  frame->rowEntries = entries + r.dstWidth;

  AxisBounds cols{};
  // Fields mode builds its columns as bilinear; only the rows keep the fields rule.
  BuildAxisTable(r.dstWidth, r.srcWidth, frame->colEntries, frame->colOffsets, srcPixelBytes,
                 r.srcX, r.stepX, &cols,
                 r.mode == ZM_MODE_FIELDS ? ZM_MODE_BILINEAR : r.mode);
  AxisBounds rows{};
  BuildAxisTable(r.dstHeight, r.srcHeight, frame->rowEntries, frame->rowOffsets, r.srcStride,
                 r.srcY, r.stepY, &rows, r.mode);

  const std::uint32_t lastColumn = r.dstWidth - 1;
  frame->leftWidth = cols.leadCount;
  // With dstWidth 10, leadCount 2 and trailStart 12, rightStart is min(max(2, 9), 9) = 9,
  // rightWidth is 1 and middleWidth is 7. The clamp keeps the last column in the right region.
  frame->rightStart = std::min(std::max(cols.leadCount, std::min(cols.trailStart, lastColumn)),
                               lastColumn);
  frame->rightWidth = r.dstWidth - frame->rightStart;
  // With leadCount 10 and dstWidth 10, rightStart is 9 and 10 + 1 is not below 10, so the centre
  // is empty.
  frame->middleWidth = frame->leftWidth + frame->rightWidth < r.dstWidth
                           ? frame->rightStart - frame->leftWidth
                           : 0;
  frame->topHeight = rows.leadCount;
  frame->bottomStart = rows.trailStart;
  frame->middleByteOffset = frame->leftWidth * dstPixelBytes;
  frame->rightByteOffset = frame->rightStart * dstPixelBytes;
  return frame;
}

BoxResizeJob DriverFrame::MakeBoxJob(const ResizeRequest& r) const {
  // Value-initialisation leaves the background bytes zero, which is black.
  BoxResizeJob job{};
  job.dst = r.dst;
  job.src = r.src;
  job.colEntries = colEntries;
  job.colOffsets = colOffsets;
  job.rowEntries = rowEntries;
  job.rowOffsets = rowOffsets;
  job.dstWidth = r.dstWidth;
  job.dstHeight = r.dstHeight;
  job.dstStride = r.dstStride;
  job.maxStep = maxStep;
  job.rightStart = rightStart;
  job.bottomStart = bottomStart;
  job.leftWidth = leftWidth;
  job.topHeight = topHeight;
  job.middleWidth = middleWidth;
  job.rightWidth = rightWidth;
  job.middleByteOffset = middleByteOffset;
  job.rightByteOffset = rightByteOffset;
  job.srcStride = r.srcStride;
  job.edgeBlend = r.mode == ZM_MODE_BOX_BG ? 1 : 0;
  return job;
}

}  // namespace viru
