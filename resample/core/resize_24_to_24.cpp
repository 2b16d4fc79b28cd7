// The driver from 24-bit to 24-bit pixels.
#include <cstring>

#include "driver_frame.h"
#include "drivers.h"
#include "row_kernels_24.h"
#include "viru.h"

namespace viru {
namespace {

constexpr std::uint32_t kPixelBytes = 3;

struct BandKernels {
  RowKernel24 left, centre, right;
};
struct PathKernels {
  BandKernels top, middle, bottom;
};

// Beyond the source edges the edge pixels continue: outside rows interpolate only along
// the row, outside columns only between rows, and the corners copy their pixel.
constexpr PathKernels kClampPath{
    {RowNearest24, RowHorz24To24, RowNearest24},
    {RowVert24To24, RowBilinear24To24, RowVert24To24},
    {RowNearest24, RowHorz24To24, RowNearest24},
};

constexpr PathKernels kBackgroundPath{
    {RowEdgeTopLeft24To24, RowEdgeTopCenter24To24, RowEdgeTopRight24To24},
    {RowEdgeMiddleLeft24To24, RowBilinear24To24, RowEdgeMiddleRight24To24},
    {RowEdgeBottomLeft24To24, RowEdgeBottomCenter24To24, RowEdgeBottomRight24To24},
};

unsigned char* DestinationRow(const ResizeRequest& r, std::uint32_t y) {
  return r.dst + static_cast<std::ptrdiff_t>(y) * r.dstStride;
}

void RunNearest(const ResizeRequest& r, const DriverFrame& f) {
  for (std::uint32_t y = 0; y < r.dstHeight; ++y) {
    const unsigned char* srcRow = r.src + f.rowOffsets[y];
    if (r.dstWidth == r.srcWidth)
      std::memcpy(DestinationRow(r, y), srcRow, std::size_t{kPixelBytes} * r.dstWidth);
    else
      RowGather24To24(DestinationRow(r, y), srcRow, r.background, f.colOffsets, r.dstWidth);
  }
}

void RunBands(const ResizeRequest& r, const DriverFrame& f, const PathKernels& path) {
  const bool background = r.mode == ZM_MODE_BILINEAR_BG;
  const std::uint32_t bottomBand = f.bottomBandStart();
  for (std::uint32_t y = 0; y < r.dstHeight; ++y) {
    const BandKernels& band = y < f.topHeight ? path.top
                              : y < bottomBand ? path.middle
                                               : path.bottom;
    RowKernel24 right = band.right;
    // The first and last rows show the right end of the source unblended.
    if (background && ((y == 0 && y < f.topHeight) || (y == r.dstHeight - 1 && y >= bottomBand)))
      right = RowNearest24;

    unsigned char* dstRow = DestinationRow(r, y);
    const unsigned char* srcRow = r.src + f.rowOffsets[y];
    const std::uint32_t rowEntry = f.rowEntries[y];
    const auto region = [&](RowKernel24 kernel, std::uint32_t first, std::uint32_t count) {
      kernel(dstRow + std::size_t{kPixelBytes} * first, srcRow, r.background,
             f.colOffsets + first, f.colEntries + first, r.srcStride, rowEntry, count);
    };
    region(band.left, 0, f.leftWidth);
    region(band.centre, f.leftWidth, f.middleWidth);
    region(right, f.rightStart, f.rightWidth);
  }
}

}  // namespace

void Resize24To24(const ResizeRequest& request) {
  const auto frame = DriverFrame::Build(request, kPixelBytes, kPixelBytes);
  if (!frame) return;
  switch (request.mode) {
    case ZM_MODE_NEAREST:
      RunNearest(request, *frame);
      break;
    case ZM_MODE_BILINEAR_BG:
      RunBands(request, *frame, kBackgroundPath);
      break;
    case ZM_MODE_BOX:
    case ZM_MODE_BOX_BG:
      BoxResize24To24(frame->MakeBoxJob(request));
      break;
    default:
      RunBands(request, *frame, kClampPath);
      break;
  }
}

}  // namespace viru
