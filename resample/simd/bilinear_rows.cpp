#include "bilinear_rows.h"

#include <new>

#include "row_kernels_24.h"
#include "row_kernels_24_32.h"
#include "row_kernels_32.h"

namespace viru::simd {
namespace {

struct Twin {
  RowKernel24 bilinear, horizontal;
  BoxUnitIndex pair;
};
// Each pair's bilinear kernel and the horizontal kernel of the same pair, which writes
// blend(P, R, wc) in the destination format (a 32-bit destination without a source
// fourth byte gets 0xFF there, which every vertical blend keeps).
constexpr Twin kTwins[] = {
    {RowBilinear24To24, RowHorz24To24, kBox24To24},
    {RowBilinear24To32, RowHorz24To32, kBox24To32},
    {RowBilinear32To24, RowHorz32To24, kBox32To24},
    {RowBilinear32To32, RowHorz32To32, kBox32To32},
};

// The vertical pass blends every byte by one weight, so it serves rows whose weight
// bytes are all alike, which is what the axis tables write.
bool OneWeight(std::uint32_t entry) { return entry == (entry & 0xFF) * 0x01010101u; }

}  // namespace

BilinearRows::BilinearRows(RowKernel24 bilinear, std::uint32_t dstBytes, std::uint32_t count)
    : bilinear_(bilinear), count_(count), rowBytes_(std::size_t{dstBytes} * count) {
  const VectorKernels& kernels = ChosenKernels();
  for (const Twin& twin : kTwins) {
    if (twin.bilinear != bilinear) continue;
    horizontal_ = twin.horizontal;
    if (kernels.horizontal[twin.pair] != nullptr) horizontal_ = kernels.horizontal[twin.pair];
    if (kernels.bilinear[twin.pair] != nullptr) bilinear_ = kernels.bilinear[twin.pair];
  }
  BlendRowsFn blend = kernels.blendRows;
  if (horizontal_ == nullptr || blend == nullptr || count == 0) return;
  block_.reset(new (std::nothrow) unsigned char[2 * rowBytes_]);
  if (!block_) return;
  rows_[0].bytes = block_.get();
  rows_[1].bytes = block_.get() + rowBytes_;
  blendRows_ = blend;
}

const unsigned char* BilinearRows::Blended(const unsigned char* source,
                                           const unsigned char* keep,
                                           const unsigned char* background,
                                           const SrcOffset* colOffsets,
                                           const std::uint32_t* colEntries) {
  for (const BlendedRow& row : rows_) {
    if (row.source == source) return row.bytes;
  }
  BlendedRow& row = rows_[0].source == keep && keep != nullptr ? rows_[1] : rows_[0];
  horizontal_(row.bytes, source, background, colOffsets, colEntries, 0, 0, count_);
  row.source = source;
  return row.bytes;
}

void BilinearRows::Run(unsigned char* dst, const unsigned char* srcRow,
                       const unsigned char* background, const SrcOffset* colOffsets,
                       const std::uint32_t* colEntries, std::size_t srcStride,
                       std::uint32_t rowEntry) {
  // Two passes pay only where a blended row is read again: this row starts on the
  // previous row's source row or on the one after it (steps up to one source row).
  const bool shared = srcRow == previous_ || srcRow == previous_ + srcStride;
  previous_ = srcRow;
  if (!shared || !OneWeight(rowEntry)) {
    bilinear_(dst, srcRow, background, colOffsets, colEntries, srcStride, rowEntry, count_);
    return;
  }
  const unsigned char* lower = srcRow + srcStride;
  const unsigned char* top = Blended(srcRow, lower, background, colOffsets, colEntries);
  const unsigned char* bottom = Blended(lower, srcRow, background, colOffsets, colEntries);
  blendRows_(dst, top, bottom, rowEntry, rowBytes_);
}

}  // namespace viru::simd
