// Row converters: one row of pixels from one colour format to another, pixel i to pixel
// i, without resampling. A driver whose destination is as wide as its source runs its
// converter on each selected source row in nearest-neighbour mode.
//
// Channel rules: 5- and 6-bit channels widen by a left shift alone, 8-bit channels narrow
// by dropping low bits; green moves between 5 and 6 bits by one shift. Each converter
// reads exactly count source pixels and writes exactly count destination pixels, each at
// its own size (a 3-byte pixel is never touched as 4 bytes), and 16-bit words are moved
// byte by byte, so rows may start at odd addresses.
//
// The fourth byte of every 32-bit pixel written is 0xFF. Bit 15 of an RGB555 word is
// taken from the lowest bit of the X byte by ConvertRow32To555 and is 0 from every other
// source (a 24-bit or RGB565 pixel has nothing to give it); bit 15 of an RGB555 source
// is ignored.
#pragma once

#include <cstdint>

namespace viru {

using RowConverter = void (*)(unsigned char* dst, const unsigned char* src, std::uint32_t count);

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

}  // namespace viru
