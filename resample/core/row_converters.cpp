#include "row_converters.h"

#include <cstddef>

#include "formats_16.h"

namespace viru {
namespace {

// How each format reads a pixel into lanes and writes lanes into a pixel. A format
// without a fourth byte reads its fourth lane as 0; kFill is what a destination gets in
// that lane when the source has none.
struct Rgb24 {
  static constexpr std::uint32_t kBytes = 3;
  static constexpr bool kHasFourth = false;
  static constexpr int kFill = 0;
  static Lanes Read(const unsigned char* p) { return {p[0], p[1], p[2], 0}; }
  static void Write(unsigned char* p, const Lanes& l) {
    p[0] = static_cast<unsigned char>(l.b);
    p[1] = static_cast<unsigned char>(l.g);
    p[2] = static_cast<unsigned char>(l.r);
  }
};
struct Rgb32 {
  static constexpr std::uint32_t kBytes = 4;
  static constexpr bool kHasFourth = true;
  static constexpr int kFill = 0xFF;
  static Lanes Read(const unsigned char* p) { return {p[0], p[1], p[2], p[3]}; }
  static void Write(unsigned char* p, const Lanes& l) {
    Rgb24::Write(p, l);
    p[3] = static_cast<unsigned char>(l.x);
  }
};
struct Rgb555 {
  static constexpr std::uint32_t kBytes = 2;
  static constexpr bool kHasFourth = false;
  static constexpr int kFill = 0;
  static Lanes Read(const unsigned char* p) { return Unpack555(LoadWord(p)); }
  static void Write(unsigned char* p, const Lanes& l) { StoreWord(p, Pack555(l)); }
};
struct Rgb565 {
  static constexpr std::uint32_t kBytes = 2;
  static constexpr bool kHasFourth = false;
  static constexpr int kFill = 0;
  static Lanes Read(const unsigned char* p) { return Unpack565(LoadWord(p)); }
  static void Write(unsigned char* p, const Lanes& l) { StoreWord(p, Pack565(l)); }
};

template <class Src, class Dst>
void ConvertRow(unsigned char* dst, const unsigned char* src, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    Lanes l = Src::Read(src + std::size_t{Src::kBytes} * i);
    if constexpr (!Src::kHasFourth) l.x = Dst::kFill;
    Dst::Write(dst + std::size_t{Dst::kBytes} * i, l);
  }
}

}  // namespace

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
