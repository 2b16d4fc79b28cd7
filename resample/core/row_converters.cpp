/*
 * Converts rows between 24-bit and 32-bit pixels, copying the first three bytes of each pixel in
 * order.
 */
#include "row_converters.h"

#include <cstddef>
#include <cstring>

#include "pixel_formats.h"

namespace viru {

void ConvertRow32To24(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i, dst += 3, src += 4) std::memcpy(dst, src, 3);
}

void ConvertRow24To32(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  // Each pointer steps by its own pixel size: 3 bytes in the source, 4 in the destination.
  for (std::uint32_t i = 0; i < count; ++i, dst += 4, src += 3) {
    std::memcpy(dst, src, 3);
    dst[3] = kOpaqueFourth;
  }
}

}  // namespace viru
