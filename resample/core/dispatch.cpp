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

// Pairs without an entry are not supported yet and write nothing.
constexpr DriverEntry kDrivers[] = {
    {ZM_FMT_RGB24, ZM_FMT_RGB24, &Resize24To24},
};

// True unless the step is at least 2.0; NaN counts as below.
bool BelowBoxStep(double step) { return !(step >= 2.0); }

}  // namespace

Driver FindDriver(int srcFormat, int dstFormat) {
  for (const DriverEntry& entry : kDrivers)
    if (entry.srcFormat == srcFormat && entry.dstFormat == dstFormat) return entry.driver;
  return nullptr;
}

void ResizeDispatch(ResizeRequest request) {
  static constexpr unsigned char kBlack[4] = {0, 0, 0, 0};
  if (request.background == nullptr) request.background = kBlack;

  if (BelowBoxStep(request.stepX) || BelowBoxStep(request.stepY)) {
    if (request.mode == ZM_MODE_BOX_BG) request.mode = ZM_MODE_BILINEAR_BG;
    if (request.mode == ZM_MODE_BOX) request.mode = ZM_MODE_BILINEAR;
  }
  if (request.srcWidth == 1 || request.srcHeight == 1 || request.dstWidth == 1 ||
      request.dstHeight == 1)
    request.mode = ZM_MODE_NEAREST;
  if (request.srcWidth == 0 || request.dstWidth == 0 || request.srcHeight == 0 ||
      request.dstHeight == 0)
    return;

  if (Driver driver = FindDriver(request.srcFormat, request.dstFormat)) driver(request);
}

}  // namespace viru
