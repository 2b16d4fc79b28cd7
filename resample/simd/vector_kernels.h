// The vector kernels as the rest of the library sees them: one table of entry points per
// instruction-set target, and the choice of target. Nothing here names a vector type, so
// any file may include it; each target's code lives in its own source compiled with that
// target's flags (vector_sse2.cpp, vector_avx2.cpp) and is reached only through these
// tables, so no instruction of a wider set runs on a CPU that lacks it.
//
// Every vector kernel writes exactly the bytes of its scalar twin: the same arithmetic
// on the same lanes, only more lanes at once. A null entry means "use the scalar path".
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"

namespace viru::simd {

enum class Target : std::uint8_t {
  kScalar,  // the portable paths; every architecture has them
  kSse2,    // the x86-64 baseline
  kAvx2,
};
inline constexpr int kTargetCount = 3;
const char* TargetName(Target target);

// The box units in the order of this table's box entries.
enum BoxUnitIndex : int { kBox24To24, kBox24To32, kBox32To24, kBox32To32, kBoxUnitCount };
constexpr BoxUnitIndex BoxUnitIndexOf(int srcBytes, int dstBytes) {
  return static_cast<BoxUnitIndex>((srcBytes == 4 ? 2 : 0) + (dstBytes == 4 ? 1 : 0));
}

// One run of a box row (see box_row.h): the same arguments and bytes as the unit's row
// dispatcher BoxRow<unit>, for heights 1 to 16.
using BoxRowVectorFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                const SrcOffset* offsets, const std::uint32_t* widths,
                                std::uint32_t count, std::size_t srcStride, std::uint32_t height);

// dst[b] = blend(top[b], bottom[b], weight) for b < bytes: the second, vertical pass of
// bilinear interpolation over two rows already blended along the source row.
using BlendRowsFn = void (*)(unsigned char* dst, const unsigned char* top,
                             const unsigned char* bottom, std::uint32_t weight, std::size_t bytes);

// A row kernel with the parameter list of RowKernelFn (row_kernel.h), restated so that
// this header pulls no kernel code into the target sources.
using RowKernelFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                             const unsigned char* background, const SrcOffset* colOffsets,
                             const std::uint32_t* colEntries, std::size_t srcStride,
                             std::uint32_t rowEntry, std::uint32_t count);

// The four colour formats, in the order of the pair tables below.
enum class ColourFormat : int { kRgb24, kRgb32, kRgb565, kRgb555 };
inline constexpr int kColourPairCount = 16;
constexpr int PairIndexOf(ColourFormat src, ColourFormat dst) {
  return static_cast<int>(src) * 4 + static_cast<int>(dst);
}

// Writes `count` destination pixels from 4-byte channels B, G, R, fourth, as the pair's
// kernels store a pixel of those channels.
using PackChannelsFn = void (*)(unsigned char* dst, const unsigned char* channels,
                                std::uint32_t count);

// A row converter (row_converters.h): pixel i of src into pixel i of dst.
using RowConverterFn = void (*)(unsigned char* dst, const unsigned char* src, std::uint32_t count);

// The vertical blend of the 32-bit identity path (RowVertDirect in pair_driver.h).
using RowVertDirectFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                 const unsigned char* background, std::size_t srcStride,
                                 std::uint32_t rowEntry, std::uint32_t count);

struct VectorKernels {
  BoxRowVectorFn boxRow[kBoxUnitCount];
  BlendRowsFn blendRows;
  // The colour pairs' row kernels, indexed by PairIndexOf.
  RowKernelFn bilinear[kColourPairCount];    // the pairs' RowBilinear
  RowKernelFn horizontal[kColourPairCount];  // the pairs' RowHorz
  RowKernelFn nearest[kColourPairCount];     // the pairs' RowNearest (and gathers)
  // Rows of 4-byte channels into the pair's destination format (bilinear_rows.cpp).
  PackChannelsFn packChannels[kColourPairCount];

  // ---- Row converters and their kin (vector_converters.inc) ----
  // The pairs' ConvertRow converters, indexed by PairIndexOf; null for equal formats,
  // which copy their rows.
  RowConverterFn convertRow[kColourPairCount] = {};
  // RowCopyPixels<2>: a gather that moves 16-bit words as they are, bit 15 included.
  RowKernelFn copyWords = nullptr;
  // RowVertDirect32To32.
  RowVertDirectFn vertDirect32To32 = nullptr;
};

// The table of one target; every entry of the scalar table is null, and so is every
// table of a target this build or this architecture does not have.
const VectorKernels& KernelsOf(Target target);

// The widest target that both this build and this CPU have (asked of the CPU once), capped
// by the test switch below. Drivers ask once per call.
Target ChosenTarget();
inline const VectorKernels& ChosenKernels() { return KernelsOf(ChosenTarget()); }

// The chosen target's twin of a scalar row kernel of the row-kernel template that the
// tables hold (a colour pair's bilinear, horizontal or nearest kernel), or `scalar`
// itself. Drivers ask once per call.
RowKernelFn FasterRowKernel(RowKernelFn scalar);

// The same for a row converter (row_converters.h) and for the vertical blend of the 32-bit
// identity path: the chosen target's twin, or `scalar` itself.
RowConverterFn FasterRowConverter(RowConverterFn scalar);
RowVertDirectFn FasterRowVertDirect(RowVertDirectFn scalar);

// Whether this CPU and this build can run `target`.
bool TargetAvailable(Target target);

// Internal switch for tests: caps the choice at `target` (kScalar forces the portable
// paths). Not part of the library's interface and not thread-safe against running calls.
void CapTargetForTesting(Target target);

}  // namespace viru::simd
