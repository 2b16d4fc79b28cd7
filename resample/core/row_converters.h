// Row converters: one row of pixels from one format to another without resampling,
// pixel i to pixel i. A pair of distinct formats runs its converter in nearest-neighbour
// mode when the destination is as wide as the source; a pair of equal formats copies.
// Each reads exactly count source pixels and writes exactly count destination pixels,
// each at its own size (a 3-byte pixel is never touched as 4 bytes), and moves 16-bit
// words byte by byte, so rows may start at odd addresses. The vector twins
// (simd/vector_converters.inc, found by simd::FasterRowConverter) write the same bytes.
//
// Channel rules (pixel_formats.h): 5- and 6-bit channels widen by a left shift alone,
// 8-bit channels narrow by dropping low bits, green moves between 5 and 6 bits by one
// shift. The fourth byte of every 32-bit pixel written from another format is 0xFF. Bit
// 15 of an RGB555 word is the lowest bit of the X byte in ConvertRow32To555 and set in
// every other converter into RGB555, whose sources have no fourth channel; bit 15 of an
// RGB555 source is ignored.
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

void ConvertRow32To565(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow32To555(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow24To565(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow24To555(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow565To32(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow565To24(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow565To555(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow555To32(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow555To24(unsigned char* dst, const unsigned char* src, std::uint32_t count);
void ConvertRow555To565(unsigned char* dst, const unsigned char* src, std::uint32_t count);

// A byte copy of count pixels of kBytes each.
template <std::uint32_t kBytes>
void CopyRow(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  std::memcpy(dst, src, std::size_t{kBytes} * count);
}

}  // namespace viru
