// The library's one entry point.
#include <limits>

#include "dispatch.h"
#include "viru.h"

namespace {

bool FitsU32(unsigned long v) { return v <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

int ZM_ResizeBuffer(unsigned char* dst, unsigned long dstWidth, unsigned long dstHeight,
                    long dstStride, int dstFormat, unsigned char* src, unsigned long srcWidth,
                    unsigned long srcHeight, unsigned long srcStride, int srcFormat, double srcX,
                    double stepX, double srcY, double stepY, int mode, unsigned char* background) {
  // Sizes are 32-bit throughout the library; larger ones cannot be served.
  if (!FitsU32(dstWidth) || !FitsU32(dstHeight) || !FitsU32(srcWidth) || !FitsU32(srcHeight))
    return 1;
  try {
    viru::ResizeDispatch({dst, static_cast<std::uint32_t>(dstWidth),
                          static_cast<std::uint32_t>(dstHeight), dstStride, dstFormat, src,
                          static_cast<std::uint32_t>(srcWidth),
                          static_cast<std::uint32_t>(srcHeight), srcStride, srcFormat, srcX, stepX,
                          srcY, stepY, mode, background});
  } catch (...) {
    // Nothing in the library throws; this only keeps the promise that no exception
    // crosses the export.
  }
  return 1;
}
