// Bilinear interpolation of the middle band's centre on a vector target, in two passes
// with reuse where rows are shared: a source row blended along the row
// once (the pair's horizontal kernel) serves every destination row that reads it, and
// each destination row is then one vertical blend of two such rows, which runs on whole
// registers. An upscale by 4 thus blends each source row horizontally once instead of
// eight times. The bytes are those of the pair's one-pass bilinear kernel: that kernel
// computes blend(blend(P, R, wc), blend(D, DR, wc), wr) per channel, and the two inner
// blends are exactly the horizontally blended rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "axis_table.h"
#include "row_kernel_kind.h"
#include "vector_kernels.h"

namespace viru::simd {

class BilinearRows {
 public:
  // Ready when `bilinear` is a colour pair's bilinear kernel (kind kBilinear) and the
  // chosen target has its vector twin; otherwise Run must not be called and the caller
  // keeps `bilinear`.
  // Rows that share no source row with the previous call run the one-pass vector
  // kernel, or where the columns read touching pixel pairs (halving) its twin that
  // loads them in whole registers. A 16-bit destination cannot hold a blended row exactly, so its
  // pairs keep blended rows as 4-byte channels and stores each destination row as it blends it.
  BilinearRows(const RowKernelRef& bilinear, std::uint32_t count,
               const VectorKernels& kernels = ChosenKernels());
  bool ready() const { return bilinear_ != nullptr; }

  // Writes what bilinear(dst, srcRow, background, colOffsets, colEntries, srcStride,
  // rowEntry, count) writes, for the count given to the constructor. The column lists
  // must be the same on every call of one object.
  void Run(unsigned char* dst, const unsigned char* srcRow, const unsigned char* background,
           const SrcOffset* colOffsets, const std::uint32_t* colEntries, std::size_t srcStride,
           std::uint32_t rowEntry);

 private:
  struct BlendedRow {
    const unsigned char* source = nullptr;  // the source row it was blended from
    unsigned char* bytes = nullptr;
  };
  bool HaveRows();
  const unsigned char* Blended(const unsigned char* source, const unsigned char* keep,
                               const unsigned char* background, const SrcOffset* colOffsets,
                               const std::uint32_t* colEntries);

  RowKernelFn bilinear_ = nullptr;  // the chosen target's, in one pass
  // Its twin for columns that read touching pixel pairs, until the first call has
  // checked the columns.
  RowKernelFn touchingPairs_ = nullptr;
  std::uint32_t srcBytes_ = 0;
  RowKernelFn horizontal_ = nullptr;  // the chosen target's
  BlendRowsFn blendRows_ = nullptr;   // null: one pass only
  // Into 16-bit pixels: the vertical blend of 4-byte channel rows, stored as the pair's.
  BlendAndStoreFn blendAndStore_ = nullptr;
  const unsigned char* previous_ = nullptr;  // the source row of the last call
  std::uint32_t count_ = 0;
  std::size_t rowBytes_ = 0;  // bytes of one kept blended row
  std::unique_ptr<unsigned char[]> block_;
  BlendedRow rows_[2];
};

}  // namespace viru::simd
