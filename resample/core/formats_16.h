// The two 16-bit pixel formats: how a word is stored, widened to 8-bit lanes and packed
// back. A 5- or 6-bit channel widens by a left shift alone and an 8-bit lane narrows by
// dropping its low bits; nothing is rounded, so packing undoes widening exactly.
//
// Rows may have odd strides, so a word can sit at an odd address: it is always loaded and
// stored as two bytes, low byte first, and never as a wider access that could pass the
// last byte of a row.
#pragma once

#include <cstdint>

namespace viru {

inline std::uint32_t LoadWord(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

inline void StoreWord(unsigned char* p, std::uint32_t word) {
  p[0] = static_cast<unsigned char>(word);
  p[1] = static_cast<unsigned char>(word >> 8);
}

// One pixel as four 8-bit lanes: blue, green, red and a fourth lane (the X byte of a
// 32-bit pixel; bit 15 of an RGB555 word is packed from its lowest bit).
struct Lanes {
  int b, g, r, x;
};

// RGB555: blue bits 0-4, green 5-9, red 10-14. Bit 15 carries no colour: widening
// ignores it (the fourth lane comes out 0).
inline Lanes Unpack555(std::uint32_t v) {
  return {static_cast<int>((v & 0x1F) << 3), static_cast<int>(((v >> 5) & 0x1F) << 3),
          static_cast<int>(((v >> 10) & 0x1F) << 3), 0};
}
inline std::uint32_t Pack555(const Lanes& l) {
  return (static_cast<std::uint32_t>(l.b) >> 3) | ((static_cast<std::uint32_t>(l.g) >> 3) << 5) |
         ((static_cast<std::uint32_t>(l.r) >> 3) << 10) |
         ((static_cast<std::uint32_t>(l.x) & 1) << 15);
}

// RGB565: blue bits 0-4, green 5-10, red 11-15; no fourth lane.
inline Lanes Unpack565(std::uint32_t v) {
  return {static_cast<int>((v & 0x1F) << 3), static_cast<int>(((v >> 5) & 0x3F) << 2),
          static_cast<int>(((v >> 11) & 0x1F) << 3), 0};
}
inline std::uint32_t Pack565(const Lanes& l) {
  return (static_cast<std::uint32_t>(l.b) >> 3) | ((static_cast<std::uint32_t>(l.g) >> 2) << 5) |
         ((static_cast<std::uint32_t>(l.r) >> 3) << 11);
}

}  // namespace viru
