// What names a row kernel for every target: the pair it belongs to and the kind of
// formula it computes. A driver states its kernels as RowKernelRef values, each the
// portable kernel together with that name, and the vector tables are indexed by the same
// name; a kernel's vector twin is thus looked up, never recognised by its address (the
// linker may fold kernels whose code is identical into one address).
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"
#include "pixel_formats.h"

namespace viru {

// The parameter list that every band kernel shares, so that a driver can put any kernel
// into any band and region; a kernel ignores what its formula does not need.
using RowKernelFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                             const unsigned char* background, const SrcOffset* colOffsets,
                             const std::uint32_t* colEntries, std::size_t srcStride,
                             std::uint32_t rowEntry, std::uint32_t count);

// The formulas of the row-kernel template (row_kernel.h). The six edge formulas come
// first, in the order of the vector tables' `edge` rows.
enum class RowKernelKind : std::uint8_t {
  kCorner,
  kCornerInTwoSteps,
  kAlongThenBackground,
  kBackgroundThenAcross,
  kAcrossThenBackground,
  kVertical,
  kBilinear,
  kHorizontal,
  kNearest,
  // Whole 16-bit words moved as they are (RowCopyPixels<2>); the same for every pair.
  kCopyWords,
};
inline constexpr int kEdgeKindCount = 6;
inline constexpr int kRowKernelKindCount = 10;

// One kernel as a driver names it. Converts to the portable kernel, so that it can be
// called and passed wherever a RowKernelFn is wanted.
struct RowKernelRef {
  RowKernelFn scalar = nullptr;
  RowKernelKind kind = RowKernelKind::kNearest;
  std::uint8_t pair = 0;  // PairIndexOf its source and destination format
  constexpr operator RowKernelFn() const { return scalar; }
  constexpr explicit operator bool() const { return scalar != nullptr; }
};

}  // namespace viru
