#include "dispatch.h"

#include "drivers.h"
#include "pair_driver.h"
#include "pixel_formats.h"
#include "viru.h"

namespace viru {
namespace {

// True unless the step is at least 2.0; NaN counts as below.
bool BelowBoxStep(double step) { return !(step >= 2.0); }

// The pairs with a 16-bit side have no box filter: run on box tables, their kernels
// would take box sizes for weights. The single-channel driver draws every mode but 0
// and 5 alike.
bool ColourPairWithoutBoxFilter(const ResizeRequest& r) {
  const int pair = ColourPairOf(r.srcFormat, r.dstFormat);
  return pair >= 0 && ColourPairDriver(pair).boxHead == nullptr;
}

}  // namespace

int ColourPairOf(int srcFormat, int dstFormat) {
  ColourFormat src{}, dst{};
  if (!ColourFormatOfCode(srcFormat, src) || !ColourFormatOfCode(dstFormat, dst)) return -1;
  return PairIndexOf(src, dst);
}

bool ServesPair(int srcFormat, int dstFormat) {
  // The single-channel format converts only to itself.
  if (srcFormat == ZM_FMT_GRAY8 || dstFormat == ZM_FMT_GRAY8) return srcFormat == dstFormat;
  return ColourPairOf(srcFormat, dstFormat) >= 0;
}

int NormalisedMode(const ResizeRequest& r) {
  int mode = r.mode;
  if (BelowBoxStep(r.stepX) || BelowBoxStep(r.stepY) || ColourPairWithoutBoxFilter(r)) {
    if (mode == ZM_MODE_BOX_BG) mode = ZM_MODE_BILINEAR_BG;
    if (mode == ZM_MODE_BOX) mode = ZM_MODE_BILINEAR;
  }
  if (r.srcWidth == 1 || r.srcHeight == 1 || r.dstWidth == 1 || r.dstHeight == 1)
    mode = ZM_MODE_NEAREST;
  return mode;
}

void ResizeDispatch(ResizeRequest request) {
  if (!ServesPair(request.srcFormat, request.dstFormat)) return;
  static constexpr unsigned char kBlack[4] = {0, 0, 0, 0};
  if (request.background == nullptr) request.background = kBlack;
  request.mode = NormalisedMode(request);
  if (request.srcWidth == 0 || request.dstWidth == 0 || request.srcHeight == 0 ||
      request.dstHeight == 0)
    return;

  if (request.srcFormat == ZM_FMT_GRAY8) {
    Resize8To8(request);
  } else {
    // Every colour pair runs the driver template on its record.
    RunPairDriver(ColourPairDriver(ColourPairOf(request.srcFormat, request.dstFormat)), request);
  }
}

}  // namespace viru
