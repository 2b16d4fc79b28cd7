// The vector kernels as the rest of the library sees them: one table of entry points per
// instruction-set target, and the choice of target. Nothing here names a vector type, so
// any file may include it; each target's code lives in its own source compiled with that
// target's flags (vector_sse2.cpp, vector_avx2.cpp) and is reached only through these
// tables, so no instruction of a wider set runs on a CPU that lacks it. The box heads
// (box/) and the drivers (core/) reach the table through this header alone; the base
// knows nothing of it.
//
// Every vector kernel writes exactly the bytes of its scalar twin: the same arithmetic
// on the same lanes, only more lanes at once. A null entry means "use the scalar path".
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"
#include "pixel_formats.h"
#include "row_kernel_kind.h"

namespace viru::simd {

enum class Target : std::uint8_t {
  kScalar,  // the portable paths; every architecture has them
  kSse2,    // the x86-64 baseline
  kAvx2,
};
inline constexpr int kTargetCount = 3;
const char* TargetName(Target target);

// The box units in the order of this table's box entries, named apart from the units
// themselves (viru::kBox24To24 and so on), which they index.
enum BoxUnitIndex : int {
  kBoxUnit24To24,
  kBoxUnit24To32,
  kBoxUnit32To24,
  kBoxUnit32To32,
  kBoxUnitCount
};
// The box units are the pairs between RGB24 and RGB32, in the order of their pair indices.
constexpr BoxUnitIndex BoxUnitIndexOf(ColourFormat src, ColourFormat dst) {
  return static_cast<BoxUnitIndex>((src == ColourFormat::kRgb32 ? 2 : 0) +
                                   (dst == ColourFormat::kRgb32 ? 1 : 0));
}

// One run of a box row (see box_row.h): the same arguments and bytes as the unit's row
// dispatcher BoxRow<unit>, for heights 1 to 16.
using BoxRowVectorFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                const SrcOffset* offsets, const std::uint32_t* widths,
                                std::uint32_t count, std::size_t srcStride, std::uint32_t height);

// An integer step makes the boxes of a row one width, each starting where the one before
// ends; every row of a call shares the column tables, so a box head asks once per call
// how many leading boxes of its run are so. TouchingBoxesFn counts them: the boxes as
// wide as the first, 0 when the first is 0 or more than 16 pixels wide. TouchingBoxRunFn
// writes the whole registers of boxes among `count` such boxes of `width` pixels and
// `height` rows, the first starting at `top`, as BoxRowVectorFn writes them, and returns
// how many it wrote; BoxRowVectorFn writes the rest. Halving makes every box 2 pixels of
// 2 rows: HalvedBoxesFn writes `count` such touching boxes, the first starting at `top`.
using TouchingBoxesFn = std::uint32_t (*)(const SrcOffset* offsets, const std::uint32_t* widths,
                                          std::uint32_t count);
using TouchingBoxRunFn = std::uint32_t (*)(unsigned char* dst, const unsigned char* top,
                                           std::size_t srcStride, std::uint32_t height,
                                           std::uint32_t count, std::uint32_t width);
using HalvedBoxesFn = void (*)(unsigned char* dst, const unsigned char* top, std::size_t srcStride,
                               std::uint32_t count);

// dst[b] = blend(top[b], bottom[b], weight) for b < bytes: the second, vertical pass of
// bilinear interpolation over two rows already blended along the source row.
using BlendRowsFn = void (*)(unsigned char* dst, const unsigned char* top,
                             const unsigned char* bottom, std::uint32_t weight, std::size_t bytes);

// The colour pairs' tables below are indexed by PairIndexOf (pixel_formats.h).
using viru::ColourFormat;
using viru::kColourPairCount;
using viru::PairIndexOf;
using viru::RowKernelFn;

// Writes `count` destination pixels, each the blend of two pixels of 4-byte channels
// (B, G, R, fourth) from `top` and `bottom` by `weight` (0-255) in every channel, as the
// pair's kernels store a pixel of those channels.
using BlendAndStoreFn = void (*)(unsigned char* dst, const unsigned char* top,
                                 const unsigned char* bottom, std::uint32_t weight,
                                 std::uint32_t count);

// The single-channel 8-bit kernels (row_kernels_8.h), with the arguments and bytes of
// their scalar twins: RowBilinear8To8, the horizontal half of it that GrayBilinearRows
// keeps per source row (dst[i] = blend(p[0], p[1], weights[i]) with p = srcRow +
// indices[i]), and RowGather8To8. The vertical-only kernel RowVert8To8 is BlendRows on
// the row and the row below it.
using GrayBilinearFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                const std::uint32_t* indices, const std::uint8_t* weights,
                                std::size_t srcStride, std::uint32_t rowEntry, std::uint32_t count);
using GrayHorizontalFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                  const std::uint32_t* indices, const std::uint8_t* weights,
                                  std::uint32_t count);
using GrayGatherFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                              const std::uint32_t* indices, std::uint32_t count);
struct GrayKernels {
  GrayBilinearFn bilinear;
  GrayHorizontalFn horizontal;
  GrayGatherFn gather;
};
// One run of a plain box averager of one box unit (box_average.h): the same arguments and
// bytes as BoxAverageRow with the unit's dstStep and srcStep.
using BoxAverageRowFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                 const SrcOffset* offsets, const std::uint32_t* widths,
                                 std::uint32_t count, std::size_t srcStride, std::int32_t height);
// The same for BoxAverageRowEdge, without the maxStep that it never reads.
using BoxAverageRowEdgeFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                     const SrcOffset* offsets, const std::uint32_t* entries,
                                     std::uint32_t count, std::size_t srcStride,
                                     std::uint32_t rowEntry, const unsigned char* background);

// A row converter (row_converters.h): pixel i of src into pixel i of dst.
using RowConverterFn = void (*)(unsigned char* dst, const unsigned char* src, std::uint32_t count);

// The vertical blend of the 32-bit identity path (RowVertDirect in pair_driver.h).
using RowVertDirectFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                 const unsigned char* background, std::size_t srcStride,
                                 std::uint32_t rowEntry, std::uint32_t count);

struct VectorKernels {
  BoxRowVectorFn boxRow[kBoxUnitCount];
  TouchingBoxesFn touchingBoxes[kBoxUnitCount];
  TouchingBoxRunFn touchingBoxRun[kBoxUnitCount];
  HalvedBoxesFn halvedBoxes[kBoxUnitCount];
  BlendRowsFn blendRows;
  // The colour pairs' row kernels, indexed by PairIndexOf.
  RowKernelFn bilinear[kColourPairCount];  // the pairs' RowBilinear
  // RowBilinear for columns that read touching pixel pairs, colOffsets[i] being
  // colOffsets[0] plus 2i source pixels, as halving makes them (3-byte sources: AVX2 only).
  RowKernelFn bilinearOfTouchingPairs[kColourPairCount];
  RowKernelFn horizontal[kColourPairCount];  // the pairs' RowHorz
  RowKernelFn nearest[kColourPairCount];     // the pairs' RowNearest (and gathers)
  // The vertical pass of two-pass bilinear into 16-bit pixels (bilinear_rows.cpp).
  BlendAndStoreFn blendAndStore[kColourPairCount];
  // The plain box averagers of each box unit, indexed by BoxUnitIndex.
  BoxAverageRowFn boxAverage[kBoxUnitCount];
  BoxAverageRowEdgeFn boxAverageEdge[kBoxUnitCount];
  // The single-channel kernels (vector_gray.inc); null on the scalar target. The member
  // initialiser lets a table's brace list end before it.
  GrayKernels gray{};
  // The colour pairs' edge kernels (vector_edges.inc), [EdgeIndexOf(kind)][PairIndexOf]
  // for the edge kinds of RowKernelKind.
  RowKernelFn edge[kEdgeKindCount][kColourPairCount] = {};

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
// by the environment variable VIRU_SIMD (scalar, sse2 or avx2; read once) and by the test
// switch below. Drivers ask once per call.
Target ChosenTarget();
inline const VectorKernels& ChosenKernels() { return KernelsOf(ChosenTarget()); }

// The twin of the row kernel of `kind` of colour pair `pair` in `kernels`, or null where
// that table has none.
RowKernelFn TwinOf(const VectorKernels& kernels, RowKernelKind kind, int pair);

// The twin in `kernels` (a driver passes the chosen target's, ChosenKernels(), asked once
// per call) of a driver's row kernel, found by the kernel's pair and kind, or the portable
// kernel itself (null stays null).
RowKernelFn FasterRowKernel(const VectorKernels& kernels, const RowKernelRef& kernel);

// The same for the row converter of colour pair `pair` (row_converters.h) and for the
// vertical blend of the 32-bit identity path: the twin in `kernels`, or `scalar` itself.
RowConverterFn FasterRowConverter(const VectorKernels& kernels, int pair, RowConverterFn scalar);
RowVertDirectFn FasterRowVertDirect(const VectorKernels& kernels, int pair, RowVertDirectFn scalar);

// Whether this CPU and this build can run `target`.
bool TargetAvailable(Target target);

// Internal switch for tests that compare targets within one process: caps the choice at
// `target` (kScalar forces the portable paths), below any cap VIRU_SIMD sets. Not part of
// the library's interface and not thread-safe against running calls.
void CapTargetForTesting(Target target);

}  // namespace viru::simd
