// The row dispatcher and the kernel family of the box downscalers: one kernel per box
// height 1-16, and inside it one piece per box width 0-16. A piece sums its box into
// 16-bit lanes (one per byte position), divides every lane by the box area with the
// box's division series and stores the lanes as bytes. The sums are exact (at most
// 16 x 16 x 255 < 2^16), so only the series decides how far a result lies below the
// floor of the mean.
//
// The box is summed down its columns first and then across, the order in which a vector
// version sums a whole run (column sums of the run's source rows, then one horizontal
// sum per box); since the sums are exact the order never changes a byte.
#pragma once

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

// Lanes summed: the fourth only where a kernel stores its average.
template <BoxUnit kUnit>
inline constexpr int kLanes = kUnit.fourthByte == FourthByte::kSourceAverage ? 4 : 3;

template <BoxUnit kUnit>
using Lanes = std::array<std::uint16_t, kLanes<kUnit>>;

// Adds one source pixel, reading exactly the bytes of the lanes it feeds: never past the
// pixel's last byte, so a box may end at the last byte of the source buffer.
template <BoxUnit kUnit>
inline void AddPixel(const unsigned char* pixel, Lanes<kUnit>& sums) {
  for (int lane = 0; lane < kLanes<kUnit>; ++lane) {
    sums[lane] = static_cast<std::uint16_t>(sums[lane] + pixel[lane]);
  }
}

template <BoxUnit kUnit, int kHeight, int kWidth>
inline Lanes<kUnit> SumBox(const unsigned char* origin, std::size_t srcStride) {
  Lanes<kUnit> sums{};
  for (int column = 0; column < kWidth; ++column) {
    const unsigned char* pixel = origin + column * kUnit.srcBytes;
    for (int row = 0; row < kHeight; ++row, pixel += srcStride) {
      AddPixel<kUnit>(pixel, sums);
    }
  }
  return sums;
}

// Packs a lane as a signed 16-bit value saturated to a byte. The series never yield
// more than 255, so this never clips a real result.
inline unsigned char PackLane(std::uint16_t lane) {
  const auto value = static_cast<std::int16_t>(lane);
  return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

template <BoxUnit kUnit>
inline void StorePixel(unsigned char* dst, const Lanes<kUnit>& quotients) {
  std::array<unsigned char, 4> bytes{};
  for (int lane = 0; lane < kLanes<kUnit>; ++lane) bytes[lane] = PackLane(quotients[lane]);
  if constexpr (kUnit.fourthByte == FourthByte::kOpaque) bytes[3] = 0xFF;
  std::memcpy(dst, bytes.data(), kUnit.dstBytes);
}

template <BoxUnit kUnit>
inline void StoreZero(unsigned char* dst) {
  std::memset(dst, 0, kUnit.dstBytes);
}

template <BoxUnit kUnit, int kHeight, int kWidth>
void WidthPiece(unsigned char* dst, const unsigned char* origin, std::size_t srcStride) {
  static constexpr BoxDivisionSeries kSeries =
      kBoxDivisionSeries<kUnit.series>[kHeight][kWidth];
  const Lanes<kUnit> sums = SumBox<kUnit, kHeight, kWidth>(origin, srcStride);
  StorePixel<kUnit>(dst, DivideByBoxArea(sums, kSeries));
}

using WidthPieceFn = void (*)(unsigned char* dst, const unsigned char* origin,
                              std::size_t srcStride);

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
template <BoxUnit kUnit, int kHeight>
void BoxRowKernel(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride) {
  static_assert(kHeight >= 1 && kHeight <= kMaxBoxSide);
  for (std::uint32_t i = 0; i < count; ++i, dst += kUnit.dstBytes) {
    const std::uint32_t width = widths[i];
    if (width == 0) {
      box_detail::StoreZero<kUnit>(dst);
    } else if (width <= kMaxBoxSide) {
      box_detail::kWidthPieces<kUnit, kHeight>[width - 1](dst, srcRow + offsets[i], srcStride);
    } else {
      BoxAverageRow(dst, srcRow, offsets + i, widths + i, 1, srcStride, kHeight,
                    kUnit.dstBytes, kUnit.srcBytes);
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
