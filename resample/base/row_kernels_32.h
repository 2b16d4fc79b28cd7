// The vertical blend of the 32-bit to 32-bit pair without a column table: pixel j of the
// run blends source column j of srcRow with the same column one row further, all four
// bytes. Serves the middle band when the columns map one to one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel_formats.h"

namespace viru {

inline void RowVertDirect32To32(unsigned char* dst, const unsigned char* srcRow,
                                const unsigned char* /*background*/, std::size_t srcStride,
                                std::uint32_t rowEntry, std::uint32_t count) {
  for (std::size_t b = 0; b < std::size_t{4} * count; ++b) {
    const int wr = ByteOf(rowEntry, static_cast<int>(b % 4));
    dst[b] = static_cast<unsigned char>(blend(srcRow[b], srcRow[srcStride + b], wr));
  }
}

}  // namespace viru
