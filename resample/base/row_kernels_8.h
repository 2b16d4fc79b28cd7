// Row kernels of the single-channel 8-bit driver: the blend of the colour kernels on
// one byte per pixel. Each writes count consecutive destination bytes and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel_formats.h"

namespace viru {

// dst[i] = srcRow[indices[i]].
inline void RowGather8To8(unsigned char* dst, const unsigned char* srcRow,
                          const std::uint32_t* indices, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) dst[i] = srcRow[indices[i]];
}

// Bilinear between the source pixel, its right neighbour and the two below, each pixel
// with the weight of its own column.
inline void RowBilinear8To8(unsigned char* dst, const unsigned char* srcRow,
                            const std::uint32_t* indices, const std::uint8_t* weights,
                            std::size_t srcStride, std::uint32_t rowEntry, std::uint32_t count) {
  const int wr = static_cast<int>(rowEntry & 0xFF);
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = srcRow + indices[i];
    ChannelInputs x{};
    x.P = p[0];
    x.R = p[1];
    x.D = p[srcStride];
    x.DR = p[srcStride + 1];
    x.wc = weights[i];
    x.wr = wr;
    dst[i] = static_cast<unsigned char>(ChannelFormula<RowKernelKind::kBilinear>(x));
  }
}

// dst[j] from source column j of this row and the row below: no column table.
inline void RowVert8To8(unsigned char* dst, const unsigned char* srcRow, std::size_t srcStride,
                        std::uint32_t rowEntry, std::uint32_t count) {
  const int wr = static_cast<int>(rowEntry & 0xFF);
  for (std::uint32_t j = 0; j < count; ++j)
    dst[j] = static_cast<unsigned char>(blend(srcRow[j], srcRow[j + srcStride], wr));
}

}  // namespace viru
