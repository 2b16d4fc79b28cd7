// Interpolation row kernels for 24-bit pixels. One call writes one run of a destination
// row (a whole row or one of its three column regions) from the source row, or the two
// source rows, that the row axis table names. Each kernel reads exactly the 3 bytes of
// every source pixel it uses and writes exactly 3 bytes per destination pixel; channel c
// takes byte c of each weight entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"

namespace viru {

// a + floor((b - a) * w / 256) for a, b, w in 0..255: always between a and b.
constexpr int blend(int a, int b, int w) { return a + (((b - a) * w) >> 8); }

using RowKernel24 = void (*)(unsigned char* dst, const unsigned char* srcRow,
                             const unsigned char* background, const SrcOffset* colOffsets,
                             const std::uint32_t* colEntries, std::size_t srcStride,
                             std::uint32_t rowEntry, std::uint32_t count);

namespace row24 {

// What a kernel reads beyond P, so that each reads nothing it does not need (the column
// entries are not even written in nearest-neighbour mode).
enum Reads : unsigned {
  kRight = 1u << 0,      // R: the next pixel of the source row
  kDown = 1u << 1,       // D: the same column one source row further
  kColWeight = 1u << 2,  // wc from the column entries
  kRowWeight = 1u << 3,  // wr from the row entry
  kBackground = 1u << 4,
};
inline constexpr unsigned kEdge = kColWeight | kRowWeight | kBackground;

// The inputs of one channel of one destination pixel.
struct Channel {
  int P, R, D, DR;  // source samples: pixel, right, down, down-right
  int wc, wr;       // column and row weights
  int G;            // background
  int wcr() const { return (wc * wr) >> 8; }
};

inline int ByteOf(std::uint32_t entry, int c) {
  return static_cast<int>((entry >> (8 * c)) & 0xFF);
}

template <unsigned kReads, class Formula>
void RowKernel(unsigned char* dst, const unsigned char* srcRow,
               const unsigned char* background, const SrcOffset* colOffsets,
               const std::uint32_t* colEntries, std::size_t srcStride, std::uint32_t rowEntry,
               std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = srcRow + colOffsets[i];
    std::uint32_t colEntry = 0;
    if constexpr ((kReads & kColWeight) != 0) colEntry = colEntries[i];
    for (int c = 0; c < 3; ++c) {
      Channel x{};
      x.P = p[c];
      if constexpr ((kReads & kRight) != 0) x.R = p[3 + c];
      if constexpr ((kReads & kDown) != 0) x.D = p[srcStride + c];
      if constexpr ((kReads & kRight) != 0 && (kReads & kDown) != 0) x.DR = p[srcStride + 3 + c];
      if constexpr ((kReads & kColWeight) != 0) x.wc = ByteOf(colEntry, c);
      if constexpr ((kReads & kRowWeight) != 0) x.wr = ByteOf(rowEntry, c);
      if constexpr ((kReads & kBackground) != 0) x.G = background[c];
      dst[3 * i + c] = static_cast<unsigned char>(Formula::Apply(x));
    }
  }
}

// Background-blending edges: the background is always the first operand and the table
// weight the source's share, so a weight of 0 gives exactly the background.
struct Corner {
  static int Apply(const Channel& x) { return blend(x.G, x.P, x.wcr()); }
};
struct AlongThenBackground {
  static int Apply(const Channel& x) { return blend(x.G, blend(x.P, x.R, x.wc), x.wr); }
};
struct BackgroundThenAcross {
  static int Apply(const Channel& x) {
    return blend(blend(x.G, x.P, x.wc), blend(x.G, x.D, x.wc), x.wr);
  }
};
// Across the rows first, then toward the background: not the mirror image of
// BackgroundThenAcross to the last bit, because the two orders truncate differently.
struct AcrossThenBackground {
  static int Apply(const Channel& x) { return blend(x.G, blend(x.P, x.D, x.wr), x.wc); }
};
struct Bilinear {
  static int Apply(const Channel& x) {
    return blend(blend(x.P, x.R, x.wc), blend(x.D, x.DR, x.wc), x.wr);
  }
};
struct Horizontal {
  static int Apply(const Channel& x) { return blend(x.P, x.R, x.wc); }
};
struct Vertical {
  static int Apply(const Channel& x) { return blend(x.P, x.D, x.wr); }
};
struct Nearest {
  static int Apply(const Channel& x) { return x.P; }
};

}  // namespace row24

inline constexpr RowKernel24 RowEdgeTopLeft24To24 = &row24::RowKernel<row24::kEdge, row24::Corner>;
inline constexpr RowKernel24 RowEdgeTopCenter24To24 =
    &row24::RowKernel<row24::kEdge | row24::kRight, row24::AlongThenBackground>;
inline constexpr RowKernel24 RowEdgeMiddleLeft24To24 =
    &row24::RowKernel<row24::kEdge | row24::kDown, row24::BackgroundThenAcross>;
inline constexpr RowKernel24 RowEdgeMiddleRight24To24 =
    &row24::RowKernel<row24::kEdge | row24::kDown, row24::AcrossThenBackground>;
// The bottom band computes what the top band computes (the driver hands it the last
// source row), and the right corners what the left corners compute (the trailing
// weights already are the source's share).
inline constexpr RowKernel24 RowEdgeTopRight24To24 = RowEdgeTopLeft24To24;
inline constexpr RowKernel24 RowEdgeBottomLeft24To24 = RowEdgeTopLeft24To24;
inline constexpr RowKernel24 RowEdgeBottomCenter24To24 = RowEdgeTopCenter24To24;
inline constexpr RowKernel24 RowEdgeBottomRight24To24 = RowEdgeTopLeft24To24;

// Interior and clamp-path kernels; they never read the background.
inline constexpr RowKernel24 RowBilinear24To24 =
    &row24::RowKernel<row24::kRight | row24::kDown | row24::kColWeight | row24::kRowWeight,
                      row24::Bilinear>;
inline constexpr RowKernel24 RowHorz24To24 =
    &row24::RowKernel<row24::kRight | row24::kColWeight, row24::Horizontal>;
inline constexpr RowKernel24 RowVert24To24 =
    &row24::RowKernel<row24::kDown | row24::kRowWeight, row24::Vertical>;
// Reads bytes 0-2 of each source pixel only, so it serves 4-byte sources as well.
inline constexpr RowKernel24 RowNearest24 = &row24::RowKernel<0u, row24::Nearest>;

// Nearest-neighbour gather of a whole row: the same per pixel as RowNearest24.
inline void RowGather24To24(unsigned char* dst, const unsigned char* srcRow,
                            const unsigned char* background, const SrcOffset* colOffsets,
                            std::uint32_t count) {
  RowNearest24(dst, srcRow, background, colOffsets, nullptr, 0, 0, count);
}

}  // namespace viru
