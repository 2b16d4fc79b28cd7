#include "bilinear_rows.h"

#include <new>

#include "pixel_formats.h"

namespace viru::simd {
namespace {

// The vertical pass blends every byte by one weight, so it serves rows whose weight
// bytes are all alike, which is what the axis tables write.
bool OneWeight(std::uint32_t entry) { return entry == (entry & 0xFF) * 0x01010101u; }

// Whether column i reads the pixel pair 2i pixels after column 0's, as halving makes them.
bool TouchingPairs(const SrcOffset* colOffsets, std::uint32_t count, std::uint32_t srcBytes) {
  const SrcOffset pitch = 2 * SrcOffset{srcBytes};
  for (std::uint32_t i = 1; i < count; ++i) {
    if (colOffsets[i] != colOffsets[i - 1] + pitch) return false;
  }
  return true;
}

}  // namespace

BilinearRows::BilinearRows(const RowKernelRef& bilinear, std::uint32_t count,
                           const VectorKernels& kernels)
    : count_(count) {
  if (bilinear.scalar == nullptr || bilinear.kind != RowKernelKind::kBilinear) return;
  const int pair = bilinear.pair;
  if (kernels.bilinear[pair] == nullptr) return;
  const ColourFormat src = SourceOfPair(pair), dst = DestinationOfPair(pair);
  bilinear_ = kernels.bilinear[pair];
  touchingPairs_ = kernels.bilinearOfTouchingPairs[pair];
  srcBytes_ = BytesOf(src);
  horizontal_ = kernels.horizontal[pair];
  rowBytes_ = std::size_t{BytesOf(dst)} * count;
  // A destination that holds every channel as a byte keeps the blended rows itself;
  // otherwise they are kept as 4-byte channels (the pair from the same source into
  // 32-bit pixels) and stored after the vertical blend.
  if (dst != ColourFormat::kRgb24 && dst != ColourFormat::kRgb32) {
    blendAndStore_ = kernels.blendAndStore[pair];
    horizontal_ = kernels.horizontal[PairIndexOf(src, ColourFormat::kRgb32)];
    rowBytes_ = std::size_t{4} * count;
    if (blendAndStore_ == nullptr) return;
  }
  if (horizontal_ == nullptr || kernels.blendRows == nullptr || count == 0) return;
  blendRows_ = kernels.blendRows;
}

// The two blended rows, allocated when first needed: calls whose rows never share a
// source row (steps of two rows or more) allocate nothing.
bool BilinearRows::HaveRows() {
  if (block_) return true;
  block_.reset(new (std::nothrow) unsigned char[2 * rowBytes_]);
  if (!block_) {
    blendRows_ = nullptr;  // one pass from here on
    return false;
  }
  rows_[0].bytes = block_.get();
  rows_[1].bytes = block_.get() + rowBytes_;
  return true;
}

const unsigned char* BilinearRows::Blended(const unsigned char* source, const unsigned char* keep,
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
  if (touchingPairs_ != nullptr) {
    // Asked on the first call: every call passes the same columns.
    if (TouchingPairs(colOffsets, count_, srcBytes_)) bilinear_ = touchingPairs_;
    touchingPairs_ = nullptr;
  }
  // No row before the first: the null pointer takes no offset.
  const bool shared =
      previous_ != nullptr && (srcRow == previous_ || srcRow == previous_ + srcStride);
  previous_ = srcRow;
  if (blendRows_ == nullptr || !shared || !OneWeight(rowEntry) || !HaveRows()) {
    bilinear_(dst, srcRow, background, colOffsets, colEntries, srcStride, rowEntry, count_);
    return;
  }
  const unsigned char* lower = srcRow + srcStride;
  const unsigned char* top = Blended(srcRow, lower, background, colOffsets, colEntries);
  const unsigned char* bottom = Blended(lower, srcRow, background, colOffsets, colEntries);
  if (blendAndStore_ == nullptr) {
    blendRows_(dst, top, bottom, rowEntry, rowBytes_);
  } else {
    blendAndStore_(dst, top, bottom, rowEntry & 0xFF, count_);
  }
}

}  // namespace viru::simd
