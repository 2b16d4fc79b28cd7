// The row-kernel template every format pair instantiates. One call writes one run of a
// destination row (a whole row or one of its three column regions) from the source row,
// or the two source rows, that the row axis table names. A kernel is a choice of source
// format, destination format and a kind of formula (what it reads follows from the kind,
// ReadsOf); it reads exactly the bytes of every source pixel it uses and writes exactly
// the bytes of every destination pixel of its run. Channel c takes byte c of each weight
// entry and of the background.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"
#include "pixel_formats.h"
#include "row_kernel_kind.h"

namespace viru {

namespace row {

// The portable kernel of kKind between Src and Dst: channel c takes channel c of each
// source pixel it reads, byte c of each weight entry and of the background.
template <class Src, class Dst, RowKernelKind kKind>
void RowKernel(unsigned char* dst, const unsigned char* srcRow, const unsigned char* background,
               const SrcOffset* colOffsets, const std::uint32_t* colEntries, std::size_t srcStride,
               std::uint32_t rowEntry, std::uint32_t count) {
  constexpr unsigned kReads = ReadsOf(kKind);
  constexpr int kChannels = kPairChannels<Src, Dst>;
  constexpr bool kHasRight = (kReads & kReadsRight) != 0;
  constexpr bool kHasDown = (kReads & kReadsDown) != 0;
  constexpr std::uint32_t kRight = Src::kBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = srcRow + colOffsets[i];
    std::uint32_t colEntry = 0;
    if constexpr ((kReads & kReadsColWeight) != 0) colEntry = colEntries[i];
    PixelChannels out{kOpaqueFourth, kOpaqueFourth, kOpaqueFourth, kOpaqueFourth};
    for (int c = 0; c < kChannels; ++c) {
      ChannelInputs x{};
      x.P = Src::Load(p, c);
      if constexpr (kHasRight) x.R = Src::Load(p + kRight, c);
      if constexpr (kHasDown) x.D = Src::Load(p + srcStride, c);
      if constexpr (kHasRight && kHasDown) x.DR = Src::Load(p + srcStride + kRight, c);
      if constexpr ((kReads & kReadsColWeight) != 0) x.wc = ByteOf(colEntry, c);
      if constexpr ((kReads & kReadsRowWeight) != 0) x.wr = ByteOf(rowEntry, c);
      if constexpr ((kReads & kReadsBackground) != 0) x.G = background[c];
      out[c] = ChannelFormula<kKind>(x);
    }
    Dst::Store(dst + std::size_t{Dst::kBytes} * i, out);
  }
}

// The kernels of one pair, by what they compute; a pair's named kernels are these.
template <class Src, class Dst>
struct Kernels {
  static constexpr auto kPair = static_cast<std::uint8_t>(PairIndexOf(Src::kColour, Dst::kColour));
  template <RowKernelKind kKind>
  static constexpr RowKernelRef kRef{&RowKernel<Src, Dst, kKind>, kKind, kPair};

  static constexpr RowKernelRef kCorner = kRef<RowKernelKind::kCorner>;
  static constexpr RowKernelRef kCornerInTwoSteps = kRef<RowKernelKind::kCornerInTwoSteps>;
  static constexpr RowKernelRef kAlongThenBackground = kRef<RowKernelKind::kAlongThenBackground>;
  static constexpr RowKernelRef kBackgroundThenAcross = kRef<RowKernelKind::kBackgroundThenAcross>;
  static constexpr RowKernelRef kAcrossThenBackground = kRef<RowKernelKind::kAcrossThenBackground>;
  static constexpr RowKernelRef kBilinear = kRef<RowKernelKind::kBilinear>;
  static constexpr RowKernelRef kHorizontal = kRef<RowKernelKind::kHorizontal>;
  static constexpr RowKernelRef kVertical = kRef<RowKernelKind::kVertical>;
  static constexpr RowKernelRef kNearest = kRef<RowKernelKind::kNearest>;
};

}  // namespace row
}  // namespace viru
