#include "row_converters.h"

#include <cstddef>
#include <cstring>

#include "pixel_formats.h"

namespace viru {
namespace {

// Through the channels: those both formats carry are passed on, the others of the
// destination are kOpaqueFourth.
template <class Src, class Dst>
void ConvertRow(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    StoreChannels<Src::kColour, Dst::kColour>(
        dst + std::size_t{Dst::kBytes} * i,
        LoadChannels<Src::kColour>(src + std::size_t{Src::kBytes} * i));
  }
}

}  // namespace

void ConvertRow32To24(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i, dst += 3, src += 4) std::memcpy(dst, src, 3);
}

void ConvertRow24To32(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i, dst += 4, src += 3) {
    std::memcpy(dst, src, 3);
    dst[3] = kOpaqueFourth;
  }
}

void ConvertRow32To565(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb32, Rgb565>(dst, src, count);
}
void ConvertRow32To555(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb32, Rgb555>(dst, src, count);
}
void ConvertRow24To565(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb24, Rgb565>(dst, src, count);
}
void ConvertRow24To555(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb24, Rgb555>(dst, src, count);
}
void ConvertRow565To32(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb565, Rgb32>(dst, src, count);
}
void ConvertRow565To24(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb565, Rgb24>(dst, src, count);
}
void ConvertRow565To555(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb565, Rgb555>(dst, src, count);
}
void ConvertRow555To32(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb555, Rgb32>(dst, src, count);
}
void ConvertRow555To24(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb555, Rgb24>(dst, src, count);
}
void ConvertRow555To565(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  ConvertRow<Rgb555, Rgb565>(dst, src, count);
}

}  // namespace viru
