// Row converters: one row of pixels from one format to another without resampling,
// pixel i to pixel i. A pair of distinct formats runs its converter in nearest-neighbour
// mode when the destination is as wide as the source; a pair of equal formats copies.
// Each reads exactly count source pixels and writes exactly count destination pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace viru {

using RowConverter = void (*)(unsigned char* dst, const unsigned char* src, std::uint32_t count);

// B, G, R; the fourth source byte is dropped.
void ConvertRow32To24(unsigned char* dst, const unsigned char* src, std::uint32_t count);
// B, G, R, 0xFF.
void ConvertRow24To32(unsigned char* dst, const unsigned char* src, std::uint32_t count);

// A byte copy of count pixels of kBytes each.
template <std::uint32_t kBytes>
void CopyRow(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  std::memcpy(dst, src, std::size_t{kBytes} * count);
}

}  // namespace viru
