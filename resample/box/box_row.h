// The row dispatcher and the kernel family of the box downscalers: one kernel per box
// height 1-16, and inside it one piece per box width 0-16. A piece sums its box into
// 16-bit lanes (one per byte position), divides every lane by the box area with the
// box's division series and stores the lanes as bytes. The sums are exact (at most
// 16 x 16 x 255 < 2^16), so only the series decides how far a result lies below the
// floor of the mean.
//
// A run is summed down the source columns first (every box row of the run at once) and
// then across each box, the order that suits vector additions; since the sums are exact
// the order never changes a byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "axis_table.h"
#include "box_average.h"
#include "box_unit.h"
#include "division_series.h"

namespace viru {

using BoxRowKernelFn = void (*)(unsigned char* dst, const unsigned char* srcRow,
                                const SrcOffset* offsets, const std::uint32_t* widths,
                                std::uint32_t count, std::size_t srcStride);

namespace box_detail {

// Source bytes whose column sums one batch of a run holds: a fixed buffer in the
// kernel's frame, so the kernels allocate nothing.
inline constexpr std::size_t kColumnSumBytes = 2048;

// Column sums of one batch: sums[b] = the sum over the kHeight box rows of byte b of the
// batch's span. Blocks of a fixed length let the compiler use vector additions; the
// bytes read are exactly those of the span in each row.
template <int kHeight>
inline void SumColumns(const unsigned char* top, std::size_t srcStride, std::size_t length,
                       std::uint16_t* sums) {
  constexpr std::size_t kBlock = 32;
  std::size_t b = 0;
  for (; b + kBlock <= length; b += kBlock) {
    std::array<std::uint16_t, kBlock> block{};
    const unsigned char* row = top + b;
    for (int r = 0; r < kHeight; ++r, row += srcStride) {
      for (std::size_t k = 0; k < kBlock; ++k) {
        block[k] = static_cast<std::uint16_t>(block[k] + row[k]);
      }
    }
    std::memcpy(sums + b, block.data(), sizeof block);
  }
  for (; b < length; ++b) {
    std::uint16_t sum = 0;
    const unsigned char* row = top + b;
    for (int r = 0; r < kHeight; ++r, row += srcStride) {
      sum = static_cast<std::uint16_t>(sum + *row);
    }
    sums[b] = sum;
  }
}

// Sums one box across its columns: the lanes of its kWidth pixels' column sums. With
// 3-byte source pixels the fourth lane takes the column sum that follows each pixel's
// three; it is never stored.
template <BoxUnit kUnit, int kWidth>
[[gnu::always_inline]] inline BoxLanes SumAcross(const std::uint16_t* columnSums) {
  BoxLanes sums{};
  for (int column = 0; column < kWidth; ++column) {
    BoxLanes pixel;
    std::memcpy(pixel.data(), columnSums + column * kUnit.srcBytes, sizeof pixel);
    sums = AddLanes(sums, pixel);
  }
  return sums;
}

// Packs a lane as a signed 16-bit value saturated to a byte. The series never yield
// more than 255, so this never clips a real result.
[[gnu::always_inline]] inline unsigned char PackLane(std::uint16_t lane) {
  const auto value = static_cast<std::int16_t>(lane);
  return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Writes exactly the destination pixel's bytes, one at a time (a 3-byte pixel never
// takes a wider store).
template <BoxUnit kUnit>
[[gnu::always_inline]] inline void StorePixel(unsigned char* dst, const BoxLanes& quotients) {
  dst[0] = PackLane(quotients[0]);
  dst[1] = PackLane(quotients[1]);
  dst[2] = PackLane(quotients[2]);
  if constexpr (kUnit.fourthByte == FourthByte::kSourceAverage) dst[3] = PackLane(quotients[3]);
  if constexpr (kUnit.fourthByte == FourthByte::kOpaque) dst[3] = 0xFF;
}

template <BoxUnit kUnit>
inline void StoreZero(unsigned char* dst) {
  std::memset(dst, 0, kUnit.dstBytes);
}

// The piece of one box size: the sum across the box's column sums, its division series
// and the store.
template <BoxUnit kUnit, int kHeight, int kWidth>
void WidthPiece(unsigned char* dst, const std::uint16_t* columnSums) {
  static constexpr BoxDivisionSeries kSeries = kBoxDivisionSeries<kUnit.series>[kHeight][kWidth];
  StorePixel<kUnit>(dst, DivideByBoxArea<kSeries>(SumAcross<kUnit, kWidth>(columnSums)));
}

using WidthPieceFn = void (*)(unsigned char* dst, const std::uint16_t* columnSums);

template <BoxUnit kUnit, int kHeight, std::size_t... kWidths>
constexpr std::array<WidthPieceFn, sizeof...(kWidths)> MakeWidthPieces(
    std::index_sequence<kWidths...>) {
  return {&WidthPiece<kUnit, kHeight, static_cast<int>(kWidths) + 1>...};
}

// Pieces for widths 1 to 16, at index width - 1.
template <BoxUnit kUnit, int kHeight>
inline constexpr auto kWidthPieces =
    MakeWidthPieces<kUnit, kHeight>(std::make_index_sequence<kMaxBoxSide>());

}  // namespace box_detail

// The kernel of box height kHeight: `count` destination pixels, kUnit.dstBytes apart from
// dst; pixel i averages the box of widths[i] pixels at srcRow + offsets[i]. Both lists
// advance once per pixel. A width of 0 stores a zero pixel. A width above 16 has no
// piece; such a box (which a correct axis table never gives the kernels) gets the plain
// average instead of running past the piece table.
//
// The run goes in batches of consecutive pixels whose boxes touch one another and span
// at most kColumnSumBytes of a source row: the column sums of the span first, then one
// sum across per box. A span is a union of box rows, so a batch reads nothing outside
// its boxes.
template <BoxUnit kUnit, int kHeight>
void BoxRowKernel(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride) {
  static_assert(kHeight >= 1 && kHeight <= kMaxBoxSide);
  static_assert((kUnit.dstBytes == 3) == (kUnit.fourthByte == FourthByte::kNotStored),
                "a 4-byte destination pixel needs a rule for its byte 3");
  static_assert(kUnit.fourthByte != FourthByte::kSourceAverage || kUnit.srcBytes == 4,
                "only a 4-byte source pixel has a byte 3 to average");
  // One spare entry: the fourth lane of a 3-byte span's last pixel reads past the span.
  std::array<std::uint16_t, box_detail::kColumnSumBytes + 1> columnSums{};
  std::uint32_t i = 0;
  while (i < count) {
    SrcOffset spanStart = ~SrcOffset{0}, spanEnd = 0;
    std::uint32_t end = i;
    for (; end < count; ++end) {
      const std::uint32_t width = widths[end];
      if (width == 0) continue;
      if (width > kMaxBoxSide) break;
      const SrcOffset boxStart = offsets[end];
      const SrcOffset boxEnd = boxStart + SrcOffset{width} * kUnit.srcBytes;
      // Boxes join while they touch the span, as neighbouring boxes of a table do; a
      // jump starts a new batch rather than summing the columns in between.
      if (spanEnd != 0 && (boxStart > spanEnd || boxEnd < spanStart)) break;
      const SrcOffset start = std::min(spanStart, boxStart);
      const SrcOffset stop = std::max(spanEnd, boxEnd);
      if (stop - start > box_detail::kColumnSumBytes) break;
      spanStart = start;
      spanEnd = stop;
    }
    if (spanEnd != 0) {
      box_detail::SumColumns<kHeight>(srcRow + spanStart, srcStride, spanEnd - spanStart,
                                      columnSums.data());
    }
    for (; i < end; ++i, dst += kUnit.dstBytes) {
      const std::uint32_t width = widths[i];
      if (width == 0) {
        box_detail::StoreZero<kUnit>(dst);
      } else {
        box_detail::kWidthPieces<kUnit, kHeight>[width - 1](
            dst, columnSums.data() + (offsets[i] - spanStart));
      }
    }
    if (i < count && widths[i] > kMaxBoxSide) {
      BoxAverageRow(dst, srcRow, offsets + i, widths + i, 1, srcStride, kHeight, kUnit.dstBytes,
                    kUnit.srcBytes);
      ++i;
      dst += kUnit.dstBytes;
    }
  }
}

namespace box_detail {

template <BoxUnit kUnit, std::size_t... kHeights>
constexpr std::array<BoxRowKernelFn, sizeof...(kHeights)> MakeKernels(
    std::index_sequence<kHeights...>) {
  return {&BoxRowKernel<kUnit, static_cast<int>(kHeights) + 1>...};
}

template <BoxUnit kUnit>
inline constexpr auto kKernels = MakeKernels<kUnit>(std::make_index_sequence<kMaxBoxSide>());

}  // namespace box_detail

// The row dispatcher: the kernel of box height `height`; a height of 0 or above 16
// (for instance an entry with edge-weight bits) writes nothing.
template <BoxUnit kUnit>
void BoxRow(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
            const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
            std::uint32_t height) {
  if (height == 0 || height > kMaxBoxSide) return;
  box_detail::kKernels<kUnit>[height - 1](dst, srcRow, offsets, widths, count, srcStride);
}

}  // namespace viru
