// The row-kernel template every format pair instantiates. One call writes one run of a
// destination row (a whole row or one of its three column regions) from the source row,
// or the two source rows, that the row axis table names. A kernel is a choice of source
// format, destination format, what it reads, and a per-channel formula; it reads exactly
// the bytes of every source pixel it uses and writes exactly the bytes of every
// destination pixel of its run. Channel c takes byte c of each weight entry and of the
// background.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"
#include "pixel_formats.h"
#include "row_kernel_kind.h"

namespace viru {

// a + floor((b - a) * w / 256) for a, b, w in 0..255: always between a and b.
constexpr int blend(int a, int b, int w) { return a + (((b - a) * w) >> 8); }

// A nearest-neighbour gather of a whole row (mode 0 with unequal widths): only the column
// offsets matter.
using RowGatherKernel = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                 const unsigned char* background, const SrcOffset* colOffsets,
                                 std::uint32_t count);

// The gather that runs a pair's nearest kernel over the row.
template <RowKernelFn kNearest>
void GatherRow(unsigned char* dst, const unsigned char* srcRow, const unsigned char* background,
               const SrcOffset* colOffsets, std::uint32_t count) {
  kNearest(dst, srcRow, background, colOffsets, nullptr, 0, 0, count);
}

namespace row {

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

template <class Src, class Dst, unsigned kReads, class Formula>
void RowKernel(unsigned char* dst, const unsigned char* srcRow, const unsigned char* background,
               const SrcOffset* colOffsets, const std::uint32_t* colEntries, std::size_t srcStride,
               std::uint32_t rowEntry, std::uint32_t count) {
  constexpr int kChannels = kPairChannels<Src, Dst>;
  constexpr bool kReadsRight = (kReads & kRight) != 0;
  constexpr bool kReadsDown = (kReads & kDown) != 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = srcRow + colOffsets[i];
    std::uint32_t colEntry = 0;
    if constexpr ((kReads & kColWeight) != 0) colEntry = colEntries[i];
    PixelChannels out{kOpaqueFourth, kOpaqueFourth, kOpaqueFourth, kOpaqueFourth};
    for (int c = 0; c < kChannels; ++c) {
      Channel x{};
      x.P = Src::Load(p, c);
      if constexpr (kReadsRight) x.R = Src::Load(p + Src::kBytes, c);
      if constexpr (kReadsDown) x.D = Src::Load(p + srcStride, c);
      if constexpr (kReadsRight && kReadsDown) x.DR = Src::Load(p + srcStride + Src::kBytes, c);
      if constexpr ((kReads & kColWeight) != 0) x.wc = ByteOf(colEntry, c);
      if constexpr ((kReads & kRowWeight) != 0) x.wr = ByteOf(rowEntry, c);
      if constexpr ((kReads & kBackground) != 0) x.G = background[c];
      out[c] = Formula::Apply(x);
    }
    Dst::Store(dst + std::size_t{Dst::kBytes} * i, out);
  }
}

// Background-blending edges: the background is always the first operand and the table
// weight the source's share, so a weight of 0 gives exactly the background.

// A corner in one blend, by the product of the two weights.
struct Corner {
  static int Apply(const Channel& x) { return blend(x.G, x.P, x.wcr()); }
};
// A corner in two blends: along the row with the background as the missing neighbour,
// then with the background by the row weight. Truncates twice, so it is not Corner.
struct CornerInTwoSteps {
  static int Apply(const Channel& x) { return blend(x.G, blend(x.G, x.P, x.wc), x.wr); }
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

// The kernels of one pair, by what they compute; a pair's named kernels are these.
template <class Src, class Dst>
struct Kernels {
  static constexpr auto kPair = static_cast<std::uint8_t>(PairIndexOf(Src::kColour, Dst::kColour));
  template <unsigned kReads, class Formula, RowKernelKind kKind>
  static constexpr RowKernelRef kRef{&RowKernel<Src, Dst, kReads, Formula>, kKind, kPair};

  static constexpr RowKernelRef kCorner = kRef<kEdge, Corner, RowKernelKind::kCorner>;
  static constexpr RowKernelRef kCornerInTwoSteps =
      kRef<kEdge, CornerInTwoSteps, RowKernelKind::kCornerInTwoSteps>;
  static constexpr RowKernelRef kAlongThenBackground =
      kRef<kEdge | kRight, AlongThenBackground, RowKernelKind::kAlongThenBackground>;
  static constexpr RowKernelRef kBackgroundThenAcross =
      kRef<kEdge | kDown, BackgroundThenAcross, RowKernelKind::kBackgroundThenAcross>;
  static constexpr RowKernelRef kAcrossThenBackground =
      kRef<kEdge | kDown, AcrossThenBackground, RowKernelKind::kAcrossThenBackground>;
  static constexpr RowKernelRef kBilinear =
      kRef<kRight | kDown | kColWeight | kRowWeight, Bilinear, RowKernelKind::kBilinear>;
  static constexpr RowKernelRef kHorizontal =
      kRef<kRight | kColWeight, Horizontal, RowKernelKind::kHorizontal>;
  static constexpr RowKernelRef kVertical =
      kRef<kDown | kRowWeight, Vertical, RowKernelKind::kVertical>;
  static constexpr RowKernelRef kNearest = kRef<0u, Nearest, RowKernelKind::kNearest>;
};

}  // namespace row
}  // namespace viru
