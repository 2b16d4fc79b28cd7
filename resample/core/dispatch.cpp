#include "dispatch.h"

#include "drivers.h"
#include "viru.h"

namespace viru {
namespace {

struct DriverEntry {
  int srcFormat;
  int dstFormat;
  Driver driver;
};

// Every pair of the five formats that can be resampled.
constexpr DriverEntry kDrivers[] = {
    {ZM_FMT_GRAY8, ZM_FMT_GRAY8, &Resize8To8},
    {ZM_FMT_RGB555, ZM_FMT_RGB555, &Resize555To555},
    {ZM_FMT_RGB555, ZM_FMT_RGB24, &Resize555To24},
    {ZM_FMT_RGB555, ZM_FMT_RGB32, &Resize555To32},
    {ZM_FMT_RGB555, ZM_FMT_RGB565, &Resize555To565},
    {ZM_FMT_RGB24, ZM_FMT_RGB555, &Resize24To555},
    {ZM_FMT_RGB24, ZM_FMT_RGB24, &Resize24To24},
    {ZM_FMT_RGB24, ZM_FMT_RGB32, &Resize24To32},
    {ZM_FMT_RGB24, ZM_FMT_RGB565, &Resize24To565},
    {ZM_FMT_RGB32, ZM_FMT_RGB555, &Resize32To555},
    {ZM_FMT_RGB32, ZM_FMT_RGB24, &Resize32To24},
    {ZM_FMT_RGB32, ZM_FMT_RGB32, &Resize32To32},
    {ZM_FMT_RGB32, ZM_FMT_RGB565, &Resize32To565},
    {ZM_FMT_RGB565, ZM_FMT_RGB555, &Resize565To555},
    {ZM_FMT_RGB565, ZM_FMT_RGB24, &Resize565To24},
    {ZM_FMT_RGB565, ZM_FMT_RGB32, &Resize565To32},
    {ZM_FMT_RGB565, ZM_FMT_RGB565, &Resize565To565},
};

// True unless the step is at least 2.0; NaN counts as below.
bool BelowBoxStep(double step) { return !(step >= 2.0); }

}  // namespace

Driver FindDriver(int srcFormat, int dstFormat) {
  for (const DriverEntry& entry : kDrivers)
    if (entry.srcFormat == srcFormat && entry.dstFormat == dstFormat) return entry.driver;
  return nullptr;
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
