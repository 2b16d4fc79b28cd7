// What names a row kernel for every target: the pair it belongs to and the kind of
// formula it computes. A driver states its kernels as RowKernelRef values, each the
// portable kernel together with that name, and the vector tables are indexed by the same
// name; a kernel's vector twin is thus looked up, never recognised by its address (the
// linker may fold kernels whose code is identical into one address).
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"

namespace viru {

// The parameter list that every band kernel shares, so that a driver can put any kernel
// into any band and region; a kernel ignores what its formula does not need.
using RowKernelFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                             const unsigned char* background, const SrcOffset* colOffsets,
                             const std::uint32_t* colEntries, std::size_t srcStride,
                             std::uint32_t rowEntry, std::uint32_t count);

// The formulas of the row kernels, each computed by ApplyFormula (pixel_formulas.inc) for
// the portable and the vector kernels alike. The six edge formulas come first: the vector
// tables' `edge` rows are these kinds, in this order (EdgeIndexOf).
enum class RowKernelKind : std::uint8_t {
  kCorner,
  kCornerInTwoSteps,
  kAlongThenBackground,
  kBackgroundThenAcross,
  kAcrossThenBackground,
  kVertical,  // the last edge formula
  kBilinear,
  kHorizontal,
  kNearest,
  // Whole 16-bit words moved as they are (RowCopyPixels<2>); the same for every pair.
  kCopyWords,  // the last kind
};
inline constexpr int kEdgeKindCount = static_cast<int>(RowKernelKind::kVertical) + 1;
inline constexpr int kRowKernelKindCount = static_cast<int>(RowKernelKind::kCopyWords) + 1;
constexpr bool IsEdgeKind(RowKernelKind kind) { return static_cast<int>(kind) < kEdgeKindCount; }
// The row of an edge kind in the vector tables' `edge` rows.
constexpr int EdgeIndexOf(RowKernelKind kind) { return static_cast<int>(kind); }

// What a kernel reads beyond the pixel P itself, so that each reads nothing it does not
// need (the column entries are not even written in nearest-neighbour mode).
enum KernelReads : unsigned {
  kReadsRight = 1u << 0,      // R: the next pixel of the source row
  kReadsDown = 1u << 1,       // D: the same column one source row further
  kReadsColWeight = 1u << 2,  // wc from the column entries
  kReadsRowWeight = 1u << 3,  // wr from the row entry
  kReadsBackground = 1u << 4,
};
constexpr unsigned ReadsOf(RowKernelKind kind) {
  using K = RowKernelKind;
  constexpr unsigned kEdge = kReadsColWeight | kReadsRowWeight | kReadsBackground;
  switch (kind) {
    case K::kCorner:
    case K::kCornerInTwoSteps: return kEdge;
    case K::kAlongThenBackground: return kEdge | kReadsRight;
    case K::kBackgroundThenAcross:
    case K::kAcrossThenBackground: return kEdge | kReadsDown;
    case K::kVertical: return kReadsDown | kReadsRowWeight;
    case K::kBilinear: return kReadsRight | kReadsDown | kReadsColWeight | kReadsRowWeight;
    case K::kHorizontal: return kReadsRight | kReadsColWeight;
    case K::kNearest:
    case K::kCopyWords: return 0;
  }
  return 0;
}

// One kernel as a driver names it. Converts to the portable kernel, so that it can be
// called and passed wherever a RowKernelFn is wanted.
struct RowKernelRef {
  RowKernelFn scalar = nullptr;
  RowKernelKind kind = RowKernelKind::kNearest;
  std::uint8_t pair = 0;  // PairIndexOf its source and destination format

  // No kernel.
  constexpr RowKernelRef() = default;
  // A kernel always comes with its kind and pair: a kernel alone would silently name the
  // nearest kernel of pair 0, and a vector target would run that one's twin in its place.
  constexpr RowKernelRef(RowKernelFn kernel, RowKernelKind formula, int pairIndex)
      : scalar(kernel), kind(formula), pair(static_cast<std::uint8_t>(pairIndex)) {}
  constexpr operator RowKernelFn() const { return scalar; }
  constexpr explicit operator bool() const { return scalar != nullptr; }
};

}  // namespace viru
