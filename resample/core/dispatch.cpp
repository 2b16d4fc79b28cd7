#include "dispatch.h"

#include "drivers.h"
#include "pixel_formats.h"
#include "viru.h"

namespace viru {
namespace {

// The drivers of the sixteen colour pairs, by PairIndexOf; a public code becomes its
// ColourFormat in one place (ColourFormatOfCode, pixel_formats.h).
struct ColourDriver {
  ColourFormat src;
  ColourFormat dst;
  Driver driver;
};
constexpr ColourDriver kColourDriverList[] = {
    {ColourFormat::kRgb555, ColourFormat::kRgb555, &Resize555To555},
    {ColourFormat::kRgb555, ColourFormat::kRgb24, &Resize555To24},
    {ColourFormat::kRgb555, ColourFormat::kRgb32, &Resize555To32},
    {ColourFormat::kRgb555, ColourFormat::kRgb565, &Resize555To565},
    {ColourFormat::kRgb24, ColourFormat::kRgb555, &Resize24To555},
    {ColourFormat::kRgb24, ColourFormat::kRgb24, &Resize24To24},
    {ColourFormat::kRgb24, ColourFormat::kRgb32, &Resize24To32},
    {ColourFormat::kRgb24, ColourFormat::kRgb565, &Resize24To565},
    {ColourFormat::kRgb32, ColourFormat::kRgb555, &Resize32To555},
    {ColourFormat::kRgb32, ColourFormat::kRgb24, &Resize32To24},
    {ColourFormat::kRgb32, ColourFormat::kRgb32, &Resize32To32},
    {ColourFormat::kRgb32, ColourFormat::kRgb565, &Resize32To565},
    {ColourFormat::kRgb565, ColourFormat::kRgb555, &Resize565To555},
    {ColourFormat::kRgb565, ColourFormat::kRgb24, &Resize565To24},
    {ColourFormat::kRgb565, ColourFormat::kRgb32, &Resize565To32},
    {ColourFormat::kRgb565, ColourFormat::kRgb565, &Resize565To565},
};
struct ColourDrivers {
  Driver byPair[kColourPairCount] = {};
};
constexpr ColourDrivers MakeColourDrivers() {
  ColourDrivers drivers;
  for (const ColourDriver& entry : kColourDriverList)
    drivers.byPair[PairIndexOf(entry.src, entry.dst)] = entry.driver;
  return drivers;
}
constexpr ColourDrivers kColourDrivers = MakeColourDrivers();

// True unless the step is at least 2.0; NaN counts as below.
bool BelowBoxStep(double step) { return !(step >= 2.0); }

}  // namespace

Driver FindDriver(int srcFormat, int dstFormat) {
  // The single-channel format converts only to itself.
  if (srcFormat == ZM_FMT_GRAY8 || dstFormat == ZM_FMT_GRAY8)
    return srcFormat == dstFormat ? &Resize8To8 : nullptr;
  ColourFormat src{}, dst{};
  if (!ColourFormatOfCode(srcFormat, src) || !ColourFormatOfCode(dstFormat, dst)) return nullptr;
  return kColourDrivers.byPair[PairIndexOf(src, dst)];
}

int NormalisedMode(const ResizeRequest& r) {
  int mode = r.mode;
  if (BelowBoxStep(r.stepX) || BelowBoxStep(r.stepY)) {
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
