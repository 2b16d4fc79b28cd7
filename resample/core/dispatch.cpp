#include "dispatch.h"

#include <array>
#include <utility>

#include "drivers.h"
#include "pair_driver.h"
#include "pixel_formats.h"
#include "viru.h"

namespace viru {
namespace {

// Every colour pair runs the driver template on its record (ColourPairDriver); a public
// code becomes its ColourFormat in one place (ColourFormatOfCode, pixel_formats.h).
template <int kPair>
void RunColourPair(const ResizeRequest& request) {
  RunPairDriver(ColourPairDriver(kPair), request);
}
template <int... kPairs>
constexpr std::array<Driver, kColourPairCount> ColourDrivers(
    std::integer_sequence<int, kPairs...>) {
  return {&RunColourPair<kPairs>...};
}
constexpr std::array<Driver, kColourPairCount> kColourDrivers =
    ColourDrivers(std::make_integer_sequence<int, kColourPairCount>{});

// True unless the step is at least 2.0; NaN counts as below.
bool BelowBoxStep(double step) { return !(step >= 2.0); }

// The pairs with a 16-bit side have no box filter: run on box tables, their kernels
// would take box sizes for weights. The single-channel driver draws every mode but 0
// and 5 alike.
bool ColourPairWithoutBoxFilter(const ResizeRequest& r) {
  ColourFormat src{}, dst{};
  return ColourFormatOfCode(r.srcFormat, src) && ColourFormatOfCode(r.dstFormat, dst) &&
         ColourPairDriver(PairIndexOf(src, dst)).boxHead == nullptr;
}

}  // namespace

Driver FindDriver(int srcFormat, int dstFormat) {
  // The single-channel format converts only to itself.
  if (srcFormat == ZM_FMT_GRAY8 || dstFormat == ZM_FMT_GRAY8)
    return srcFormat == dstFormat ? &Resize8To8 : nullptr;
  ColourFormat src{}, dst{};
  if (!ColourFormatOfCode(srcFormat, src) || !ColourFormatOfCode(dstFormat, dst)) return nullptr;
  return kColourDrivers[PairIndexOf(src, dst)];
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
  static constexpr unsigned char kBlack[4] = {0, 0, 0, 0};
  if (request.background == nullptr) request.background = kBlack;
  request.mode = NormalisedMode(request);
  if (request.srcWidth == 0 || request.dstWidth == 0 || request.srcHeight == 0 ||
      request.dstHeight == 0)
    return;

  if (Driver driver = FindDriver(request.srcFormat, request.dstFormat)) driver(request);
}

}  // namespace viru
