#include "gray_bilinear_rows.h"

#include <new>

#include "row_kernel.h"
#include "row_kernels_8.h"

namespace viru::simd {

GrayBilinearRows::GrayBilinearRows(std::uint32_t count, const VectorKernels& kernels)
    : gray_(kernels.gray), count_(count) {
  if (count == 0) return;
  blendRows_ = kernels.blendRows;
}

// The buffers are taken when a row is first shared: a downscale by two or more never
// shares one, and a small call would pay for the allocation alone.
bool GrayBilinearRows::HasBuffers() {
  if (block_) return true;
  block_.reset(new (std::nothrow) unsigned char[2 * std::size_t{count_}]);
  if (!block_) return false;
  rows_[0] = block_.get();
  rows_[1] = block_.get() + count_;
  return true;
}

const unsigned char* GrayBilinearRows::Blended(const unsigned char* source,
                                               const unsigned char* keep,
                                               const std::uint32_t* indices,
                                               const std::uint8_t* weights) {
  for (int k = 0; k < 2; ++k) {
    if (sources_[k] == source) return rows_[k];
  }
  const int k = sources_[0] == keep && keep != nullptr ? 1 : 0;
  unsigned char* row = rows_[k];
  if (gray_.horizontal != nullptr) {
    gray_.horizontal(row, source, indices, weights, count_);
  } else {
    for (std::uint32_t i = 0; i < count_; ++i) {
      const unsigned char* p = source + indices[i];
      row[i] = static_cast<unsigned char>(blend(p[0], p[1], weights[i]));
    }
  }
  sources_[k] = source;
  return row;
}

void GrayBilinearRows::Run(unsigned char* dst, const unsigned char* srcRow,
                           const std::uint32_t* indices, const std::uint8_t* weights,
                           std::size_t srcStride, std::uint32_t rowEntry) {
  // No row before the first: the null pointer takes no offset.
  const bool shared =
      previous_ != nullptr && (srcRow == previous_ || srcRow == previous_ + srcStride);
  previous_ = srcRow;
  if (!shared || !HasBuffers()) {
    // A row weight of 0 leaves the upper row's horizontal blend as it is (blend(t, b, 0)
    // is t), so that blend alone writes the same bytes: steps of whole rows from a whole
    // origin, as halving has them, read one row instead of two.
    if (rowEntry == 0 && gray_.horizontal != nullptr) {
      gray_.horizontal(dst, srcRow, indices, weights, count_);
      return;
    }
    const GrayBilinearFn bilinear = gray_.bilinear != nullptr ? gray_.bilinear : &RowBilinear8To8;
    bilinear(dst, srcRow, indices, weights, srcStride, rowEntry, count_);
    return;
  }
  const unsigned char* lower = srcRow + srcStride;
  const unsigned char* top = Blended(srcRow, lower, indices, weights);
  const unsigned char* bottom = Blended(lower, srcRow, indices, weights);
  blendRows_(dst, top, bottom, rowEntry & 0xFF, count_);
}

}  // namespace viru::simd
