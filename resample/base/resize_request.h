// The arguments of one resampling call, as the dispatcher hands them to a driver.
#pragma once

#include <cstddef>
#include <cstdint>

namespace viru {

struct ResizeRequest {
  unsigned char* dst;
  std::uint32_t dstWidth;
  std::uint32_t dstHeight;
  std::ptrdiff_t dstStride;  // signed: a negative stride writes rows upward in memory
  int dstFormat;
  const unsigned char* src;
  std::uint32_t srcWidth;
  std::uint32_t srcHeight;
  std::size_t srcStride;
  int srcFormat;
  double srcX;
  double stepX;
  double srcY;
  double stepY;
  int mode;
  const unsigned char* background;  // never null once the dispatcher has run
};

}  // namespace viru
