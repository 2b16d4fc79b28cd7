// The single-channel driver's bilinear interior in two passes where rows are shared, as
// BilinearRows does for the colour pairs: each source row blended along the row once
// (by every column's weight, with the target's horizontal kernel) serves every destination
// row that reads it, and each destination row is then the target's vertical blend of two
// such rows. Rows that share no source row with the previous call run the one-pass kernel
// RowBilinear8To8, or the target's twin of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vector_kernels.h"

namespace viru::simd {

class GrayBilinearRows {
 public:
  // Ready when the target of `kernels` has a vertical blend; otherwise the caller runs
  // RowBilinear8To8 itself. Where the row buffers cannot be allocated, Run runs the
  // one-pass kernel. The driver passes the table it chose for the call.
  explicit GrayBilinearRows(std::uint32_t count, const VectorKernels& kernels = ChosenKernels());
  bool ready() const { return blendRows_ != nullptr; }

  // Writes what RowBilinear8To8(dst, srcRow, indices, weights, srcStride, rowEntry, count)
  // writes; the column lists must be the same on every call of one object.
  void Run(unsigned char* dst, const unsigned char* srcRow, const std::uint32_t* indices,
           const std::uint8_t* weights, std::size_t srcStride, std::uint32_t rowEntry);

 private:
  bool HasBuffers();
  const unsigned char* Blended(const unsigned char* source, const unsigned char* keep,
                               const std::uint32_t* indices, const std::uint8_t* weights);

  BlendRowsFn blendRows_ = nullptr;
  GrayKernels gray_{};  // the target's single-channel kernels; null entries run scalar
  std::uint32_t count_;
  std::unique_ptr<unsigned char[]> block_;
  const unsigned char* sources_[2] = {nullptr, nullptr};  // the rows the buffers hold
  unsigned char* rows_[2] = {nullptr, nullptr};
  const unsigned char* previous_ = nullptr;  // the source row of the last call
};

}  // namespace viru::simd
